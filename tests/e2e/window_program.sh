#!/usr/bin/env bash
# The real program with its window under an Xvfb server of its own: 531 typed
# in the terminal (tmux), the animation in the window, screenshots read back
# (top line, centre line, ticker, moving balls), no OpenGL loaded, keys typed
# into the window (P, L, the arrow keys as 0 and a scan code), SPACE from the
# window back to the help screen with the window hidden, the same window
# again for the next pattern, closing the window as ESC with the farewell and
# exit code 0, and Ctrl-C in the window.
source "$(dirname "$0")/lib/common.bash"

skip_without Xvfb
need_tools tmux xwininfo xdotool import
need_files program probe font
keep_screenshots png

start_xvfb
# a window manager, where there is one, closes windows the way users do
start_openbox
use_tmux

# scene NAME: screenshot of the window, its frame read back; prints the counts
scene() {
    import -window root -depth 8 "ppm:$work/$1.ppm" 2>/dev/null
    convert "$work/$1.ppm" "$work/$1.png" 2>/dev/null
    "$probe" scene "$work/$1.ppm" "$x" "$y" "$w" "$h" "$work/$1.frame.ppm"
}

program_script run
open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/run.sh"

start_pattern 531 || { fail "the dialogs of 531"; exit 1; }
wait_window IsViewable && pass "the animation shows the window" || { fail "no window shown"; exit 1; }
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
wait_window IsUnMapped && pass "the window is hidden with the help screen" || fail "the window is $state after SPACE"
[ "$(screen | head -1)" = "KIVO v1.0" ] || fail "the help screen does not start at the top"

# the next pattern reuses the window, same size and place
start_pattern 3 || fail "the dialogs of 3"
wait_window IsViewable && pass "the next animation shows the window again" || fail "no window for 3"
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
wait_file "$work/run.rc" 5
[ "$(cat "$work/run.rc" 2>/dev/null)" = 0 ] && pass "exit code 0" || fail "exit code $(cat "$work/run.rc" 2>/dev/null)"
[ "$(screen | head -1)" = "KIVO v1.0" ] || { fail "the farewell does not start at the top"; screen | head -8; }
[ -z "$(window_id)" ] && pass "the window is gone at the end" || fail "a window is left at the end"
[ -s "$work/run.err" ] && fail "the program wrote to standard error: $(head -c 300 "$work/run.err")"
tm kill-session -t kivo

# Ctrl-C in the window breaks off the program as in the terminal: exit code
# 130, the terminal's settings as before, no window left
program_script break
open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/break.sh"
start_pattern 531 || fail "the dialogs of 531 before Ctrl-C"
if wait_window IsViewable; then
    sleep 0.5
    window_keys ctrl+c
    wait_file "$work/break.after" 5
    [ "$(cat "$work/break.rc" 2>/dev/null)" = 130 ] && pass "Ctrl-C in the window: exit code 130" \
        || fail "Ctrl-C in the window: exit code $(cat "$work/break.rc" 2>/dev/null)"
    cmp -s "$work/break.before" "$work/break.after" && pass "Ctrl-C: the terminal's settings as before" \
        || fail "Ctrl-C: terminal settings differ"
    [ -z "$(window_id)" ] || fail "Ctrl-C: a window is left"
else
    fail "no window before Ctrl-C"
fi

finish
