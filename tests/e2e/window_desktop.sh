#!/usr/bin/env bash
# The window as the desktop sees it (Xvfb, openbox where installed): its class
# and name are kivo whatever the program file is called, it carries the ball
# as its icon; --fullscreen starts it full screen; --terminal keeps the
# animation in the terminal although a display is there; --window with no
# display says so and ends with 1, the terminal as it was.
source "$(dirname "$0")/lib/common.bash"

skip_without Xvfb
need_tools tmux xwininfo xprop
need_files program font

start_xvfb
start_openbox || true
use_tmux
cp "$font" "$work/font.dat"

# run NAME ARGS...: the program in a pane with the display, from the work folder
run() {
    local name=$1
    shift
    rm -f "$work/$name.rc"
    printf '%q ' "$bin" "$@" >"$work/$name.cmd"
    open_pane 80 25 -c "$work" "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY SDL_AUDIODRIVER=dummy \
        sh -c 'stty -g >$name.before; $(cat "$work/$name.cmd") 2>$name.err; echo \$? >$name.rc; stty -g >$name.after; sleep 60'"
}

run juggle 3 --balls 3 --left 2 --start
if wait_window IsViewable; then
    class=$(xprop -id "$win" WM_CLASS)
    [ "$class" = 'WM_CLASS(STRING) = "kivo", "kivo"' ] && pass "the window's name and class are kivo" || fail "class: $class"
    icon=$(xprop -id "$win" -notype 32c _NET_WM_ICON | head -c 200)
    # 64 x 64 ARGB: the width and height lead the property
    [[ $icon == "_NET_WM_ICON = 64, 64, "* ]] && pass "the window has the 64 x 64 ball icon" || fail "icon: $icon"
    # the icon's middle pixel is the ball's, not transparent
    middle=$(xprop -id "$win" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | cut -d, -f$((2 + 32 * 64 + 32 + 1)))
    [ -n "$middle" ] && [ "$middle" != 0 ] && pass "the icon shows the ball (its middle pixel $(printf '%08x' "$middle"))" \
        || fail "the icon's middle is empty"
    keys Escape
    wait_file "$work/juggle.rc" && [ "$(cat "$work/juggle.rc")" = 0 ] || fail "ESC did not end it with 0"
else
    fail "no window shown for 3 --start"
    screen
fi

if [ -n "$wm_pid" ]; then
    run full 3 --balls 3 --left 2 --start --fullscreen
    if wait_window IsViewable; then
        sleep 0.5
        xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && pass "--fullscreen: the window starts full screen" \
            || fail "--fullscreen: $(xprop -id "$win" _NET_WM_STATE)"
        keys Escape
    else
        fail "no window for --fullscreen"
    fi
    wait_file "$work/full.rc"
fi

# --terminal with a display: the animation in the terminal, no window
run term 3 --balls 3 --left 2 --start --terminal
on_screen=0
for ((i = 0; i < 50; i++)); do
    [ "$(tm display-message -t kivo -p '#{alternate_on}')" = 1 ] && { on_screen=1; break; }
    sleep 0.1
done
sleep 0.3
[ "$on_screen" = 1 ] && [ -z "$(window_id)" ] && pass "--terminal: the animation in the terminal, no window opened" \
    || fail "--terminal: alternate screen $on_screen, window $(window_id)"
keys Escape
wait_file "$work/term.rc"

# --window where no display can be reached
rm -f "$work/nowin.rc"
open_pane 80 25 -c "$work" "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    sh -c 'stty -g >nowin.before; \"$bin\" --window 2>nowin.err; echo \$? >nowin.rc; stty -g >nowin.after; sleep 60'"
if wait_file "$work/nowin.rc" && wait_file "$work/nowin.after"; then
    [ "$(cat "$work/nowin.rc")" = 1 ] && grep -q "no window" "$work/nowin.err" && cmp -s "$work/nowin.before" "$work/nowin.after" \
        && pass "--window without a display: one line, exit 1, the terminal as before" \
        || fail "--window without a display: exit $(cat "$work/nowin.rc"), $(cat "$work/nowin.err")"
else
    fail "--window without a display did not end"
fi

finish "all window desktop checks passed"
