#!/usr/bin/env bash
# The real program with its window under an Xvfb server of its own: 531 typed
# in the terminal (tmux), the animation in the window, screenshots read back
# (top line, centre line, ticker, moving balls), no OpenGL loaded, keys typed
# into the window (P, L, the arrow keys as 0 and a scan code), SPACE from the
# window back to the help screen with the window hidden, the same window
# again for the next pattern, closing the window as ESC with the farewell and
# exit code 0, and Ctrl-C in the window.
set -u

command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing"; exit 77; }
for tool in tmux xwininfo xdotool import; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is missing"; exit 1; }
done
: "${KIVO_SOURCE_DIR:?}" "${KIVO_BINARY_DIR:?}"
bin=$KIVO_BINARY_DIR/kivo-bin
probe=$KIVO_BINARY_DIR/tests/kivo_window_probe
font=$KIVO_SOURCE_DIR/data/font.dat
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
[ -x "$probe" ] || { echo "no probe at $probe"; exit 1; }
[ -f "$font" ] || { echo "no font at $font"; exit 1; }

work=$(mktemp -d)
sock=kivo-window-$$
tm() { tmux -L "$sock" "$@"; }
xvfb_pid=
wm_pid=
cleanup() {
    # KIVO_SHOTS_DIR keeps the screenshots for a look
    [ -n "${KIVO_SHOTS_DIR:-}" ] && mkdir -p "$KIVO_SHOTS_DIR" && cp "$work"/*.png "$KIVO_SHOTS_DIR"/ 2>/dev/null
    tm kill-server >/dev/null 2>&1
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

start_xvfb() {
    for n in $(seq 97 140); do
        [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
        Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for ((i = 0; i < 50; i++)); do
            if DISPLAY=:$n xwininfo -root >/dev/null 2>&1; then
                export DISPLAY=:$n
                return 0
            fi
            kill -0 $xvfb_pid 2>/dev/null || break
            sleep 0.1
        done
        kill $xvfb_pid 2>/dev/null
        wait $xvfb_pid 2>/dev/null
        xvfb_pid=
    done
    return 1
}
start_xvfb || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
# a window manager, where there is one, closes windows the way users do
if command -v openbox >/dev/null 2>&1; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 1
fi

plain() { tm capture-pane -t kivo -p; }
wait_for() {  # wait_for TEXT: the pane shows TEXT
    for ((i = 0; i < 100; i++)); do
        plain | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "--- pane while waiting for \"$1\":"
    plain
    return 1
}
keys() { tm send-keys -t kivo "$@"; }
window_id() { xwininfo -root -tree | awk '/"KIVO v1.0"/ { print $1; exit }'; }
geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /Map State/ { s = $NF }
        END { print x, y, w, h, s }'
}
wait_state() {  # wait_state STATE: the window is IsViewable / IsUnMapped
    for ((i = 0; i < 100; i++)); do
        win=$(window_id)
        [ -n "$win" ] && read -r x y w h state <<<"$(geometry "$win")" && [ "$state" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# scene NAME: screenshot of the window, its frame read back; prints the counts
scene() {
    import -window root -depth 8 "ppm:$work/$1.ppm" 2>/dev/null
    convert "$work/$1.ppm" "$work/$1.png" 2>/dev/null
    "$probe" scene "$work/$1.ppm" "$x" "$y" "$w" "$h" "$work/$1.frame.ppm"
}
count() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<<"$2"; }
window_keys() {  # typed into the focused window
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    xdotool key --delay 60 "$@"
}

start_pattern() {
    wait_for "KIVO-Siteswap :" || return 1
    keys -l "$1"
    keys Enter
    wait_for "Number of balls (" || return 1
    keys Enter
    wait_for "Balls in left hand (" || return 1
    keys Enter
    wait_for "Press any key to display the pattern..." || return 1
    keys -l x
}

cat >"$work/run.sh" <<EOF
cd "$KIVO_SOURCE_DIR/data" || exit 1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/tones.raw" "$bin" 2>"$work/stderr"
echo \$? >"$work/rc"
# the pane stays as the program left it
sleep 60
EOF
printf 'set -g remain-on-exit on\nset -g status off\n' >"$work/tmux.conf"
tm -f "$work/tmux.conf" new-session -d -s kivo -x 80 -y 25 \
    "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/run.sh"

start_pattern 531 || { fail "the dialogs of 531"; exit 1; }
wait_state IsViewable && pass "the animation shows the window" || { fail "no window shown"; exit 1; }
first_win=$win
first_geometry="$x $y $w $h"
[ "$w $h" = "1280 960" ] && pass "window of 1280 x 960" || fail "window of $w x $h"
sleep 1.5
a=$(scene juggle)
echo "mid-animation: $a"
[ "$(count topline "$a")" -ge 316 ] && pass "the top line across row 20" || fail "top line: $(count topline "$a") of 320"
[ "$(count centreline "$a")" -ge 150 ] && pass "the centre line in column 165" \
    || fail "centre line: $(count centreline "$a") of 179"
[ "$(count ticker "$a")" -gt 100 ] && pass "the ticker is drawn" || fail "no ticker"
[ "$(count coloured "$a")" -gt 20 ] && pass "balls drawn in colour" || fail "no coloured balls"
# the picture goes into the window's own pixels: no OpenGL, which without a
# graphics card would rasterise on the processor with threads of its own
pane_pid=$(tm list-panes -t kivo -F '#{pane_pid}')
kivo_pid=$(pgrep -P "$pane_pid" -x kivo-bin | head -1)
if [ -n "$kivo_pid" ]; then
    gl=$(grep -oE '/[^ ]*lib(GL|GLX|EGL|OpenGL)[^ /]*\.so[^ ]*' "/proc/$kivo_pid/maps" | sort -u | tr '\n' ' ')
    [ -z "$gl" ] && pass "no OpenGL library loaded ($(ls "/proc/$kivo_pid/task" | wc -l) threads)" \
        || fail "OpenGL loaded: $gl"
else
    fail "no kivo-bin process under the pane"
fi
sleep 0.3
b=$(scene juggle2)
cmp -s "$work/juggle.frame.ppm" "$work/juggle2.frame.ppm" && fail "the picture stood still" \
    || pass "the balls move between two screenshots"

# keys into the window: P gives white dots, L hides the centre line
window_keys p
sleep 0.5
c=$(scene dots)
if [ "$(count coloured "$c")" -eq 0 ] && [ "$(count balls "$c")" -gt 0 ]; then
    pass "P from the window: the balls are white dots"
else
    fail "P from the window: $c"
fi
window_keys p l
sleep 0.5
d=$(scene noline)
[ "$(count coloured "$d")" -gt 20 ] && [ "$(count centreline "$d")" -lt 60 ] \
    && pass "P again and L from the window: sprites back, centre line gone" || fail "P and L: $d"
# arrow keys arrive as 0 and a scan code; Down (0, 80) acts as P
window_keys Down
sleep 0.5
e=$(scene down)
[ "$(count coloured "$e")" -eq 0 ] && [ "$(count balls "$e")" -gt 0 ] \
    && pass "Down from the window acts as P" || fail "Down: $e"
window_keys Down
sleep 0.3

# SPACE from the window: help screen in the terminal, window hidden
window_keys space
if wait_for "Keys during simulation"; then pass "SPACE in the window gives the help screen"; else fail "SPACE: no help screen"; fi
wait_state IsUnMapped && pass "the window is hidden with the help screen" || fail "the window is $state after SPACE"
[ "$(plain | head -1)" = "KIVO v1.0" ] || fail "the help screen does not start at the top"

# the next pattern reuses the window, same size and place
start_pattern 3 || fail "the dialogs of 3"
wait_state IsViewable && pass "the next animation shows the window again" || fail "no window for 3"
[ "$win" = "$first_win" ] && [ "$x $y $w $h" = "$first_geometry" ] && pass "the same window at $x $y, $w x $h" \
    || fail "window $win at $x $y $w $h, was $first_win at $first_geometry"
sleep 1
f=$(scene three)
[ "$(count coloured "$f")" -gt 0 ] && [ "$(count topline "$f")" -ge 316 ] && pass "3 is juggled in the window" \
    || fail "3: $f"

# closing the window is ESC: the farewell and exit code 0
if [ -n "$wm_pid" ]; then
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key alt+F4
else
    window_keys Escape
fi
if wait_for "Thank's for using KIVO."; then pass "closing the window gives the farewell"; else fail "close: no farewell"; fi
for ((i = 0; i < 50; i++)); do [ -s "$work/rc" ] && break; sleep 0.1; done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] && pass "exit code 0" || fail "exit code $(cat "$work/rc" 2>/dev/null)"
[ "$(plain | head -1)" = "KIVO v1.0" ] || { fail "the farewell does not start at the top"; plain | head -8; }
[ -z "$(window_id)" ] && pass "the window is gone at the end" || fail "a window is left at the end"
[ -s "$work/stderr" ] && fail "the program wrote to standard error: $(head -c 300 "$work/stderr")"
tm kill-session -t kivo

# Ctrl-C in the window breaks off the program as in the terminal: exit code
# 130, the terminal's settings as before, no window left
rm -f "$work/rc"
cat >"$work/break.sh" <<EOF
stty -g >"$work/before"
cd "$KIVO_SOURCE_DIR/data" || exit 1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/tones2.raw" "$bin" 2>"$work/stderr"
echo \$? >"$work/rc"
stty -g >"$work/after"
sleep 60
EOF
tm -f "$work/tmux.conf" new-session -d -s kivo -x 80 -y 25 \
    "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/break.sh"
start_pattern 531 || fail "the dialogs of 531 before Ctrl-C"
if wait_state IsViewable; then
    sleep 0.5
    window_keys ctrl+c
    for ((i = 0; i < 50; i++)); do [ -s "$work/after" ] && break; sleep 0.1; done
    [ "$(cat "$work/rc" 2>/dev/null)" = 130 ] && pass "Ctrl-C in the window: exit code 130" \
        || fail "Ctrl-C in the window: exit code $(cat "$work/rc" 2>/dev/null)"
    cmp -s "$work/before" "$work/after" && pass "Ctrl-C: the terminal's settings as before" \
        || fail "Ctrl-C: terminal settings differ"
    [ -z "$(window_id)" ] || fail "Ctrl-C: a window is left"
else
    fail "no window before Ctrl-C"
fi

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
