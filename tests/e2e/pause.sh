#!/usr/bin/env bash
# The pause key, F12, in the window (Xvfb) and in the terminal display (tmux):
# the picture freezes and the window's title (the terminal's top row) says so,
# a key typed while paused waits, F12 again resumes and the key then acts,
# and closing the window ends a paused animation at once.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
use_tmux

# --- the terminal display ---------------------------------------------------
program_script term
# the centre line is read as characters: quadrants draw it as "▌" (half
# blocks, the default, draw it as blanks on white)
open_pane 80 24 "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 KIVO_CELLS=quadrants bash $work/term.sh"
start_pattern 531 || { fail "the dialogs of 531"; exit 1; }
for ((i = 0; i < 100; i++)); do screen | head -1 | grep -q 531 && break; sleep 0.1; done
sleep 0.5
picture() { tm capture-pane -t kivo -e -p | tail -n +2; }
keys F12
for ((i = 0; i < 50; i++)); do screen | head -1 | grep -q 'PAUSED *$' && break; sleep 0.1; done
screen | head -1 | grep -q 'PAUSED *$' && pass "F12: PAUSED on the top row" || fail "F12: the top row reads '$(screen | head -1)'"
a=$(picture)
keys -l l
sleep 0.6
b=$(picture)
[ "$a" = "$b" ] && pass "paused, the picture stands still, L waits" || fail "the picture moved while paused"
# the centre line is picture column 33, terminal column 41
centre() { screen | sed -n '5,20p' | cut -c42 | tr -d ' \n' | wc -c; }
[ "$(centre)" -ge 8 ] || fail "no centre line before the resume"
keys F12
for ((i = 0; i < 50; i++)); do screen | head -1 | grep -q PAUSED || break; sleep 0.1; done
sleep 0.5
c=$(picture)
if ! screen | head -1 | grep -q PAUSED && [ "$c" != "$b" ]; then pass "F12 again: the animation goes on"; else
    fail "F12 again: '$(screen | head -1)'"; fi
[ "$(centre)" -le 4 ] && pass "the L typed while paused acts after the resume" || fail "centre line still drawn"
keys Escape
wait_for "Thank's for using KIVO." && pass "ESC gives the farewell" || fail "ESC: no farewell"
wait_file "$work/term.rc" 5
[ "$(cat "$work/term.rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/term.rc" 2>/dev/null)"
tm kill-session -t kivo

# --- the window ---------------------------------------------------------------
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
    echo "no Xvfb, xdotool or import: the window is not checked"
    finish
fi
need_files probe
start_xvfb
start_openbox
title() { xwininfo -root -tree | grep -o '"KIVO v1.0[^"]*"' | head -1; }
scene() {  # scene NAME: the window's frame read back into NAME.frame.ppm; prints the counts
    import -window root -depth 8 "ppm:$work/$1.ppm" 2>/dev/null
    read -r x y w h _ <<<"$(geometry "$win")"
    "$probe" scene "$work/$1.ppm" "$x" "$y" "$w" "$h" "$work/$1.frame.ppm"
}
program_script window
open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/window.sh"
start_pattern 531 || { fail "the dialogs of 531 in the window"; finish; }
wait_window IsViewable
sleep 1
window_keys F12
for ((i = 0; i < 50; i++)); do [ "$(title)" = '"KIVO v1.0 - paused"' ] && break; sleep 0.1; done
[ "$(title)" = '"KIVO v1.0 - paused"' ] && pass "F12 in the window: the title says paused" || fail "title $(title)"
scene p1 >/dev/null
window_keys l
sleep 0.6
scene p2 >/dev/null
cmp -s "$work/p1.frame.ppm" "$work/p2.frame.ppm" && pass "paused, the window's picture stands still" \
    || fail "the window's picture moved while paused"
window_keys F12
for ((i = 0; i < 50; i++)); do [ "$(title)" = '"KIVO v1.0"' ] && break; sleep 0.1; done
[ "$(title)" = '"KIVO v1.0"' ] && pass "F12 again: the title is back" || fail "title $(title) after the resume"
sleep 0.5
r=$(scene p3)
cmp -s "$work/p2.frame.ppm" "$work/p3.frame.ppm" && fail "the window's picture stands still after the resume" \
    || pass "F12 again: the window's animation goes on"
[ "$(count centreline "$r")" -lt 60 ] && pass "the L typed while paused acts after the resume" \
    || fail "centre line after the resume: $r"
# paused again, closing the window ends the program at once
window_keys Pause
for ((i = 0; i < 50; i++)); do [ "$(title)" = '"KIVO v1.0 - paused"' ] && break; sleep 0.1; done
[ "$(title)" = '"KIVO v1.0 - paused"' ] && pass "Pause in the window pauses too" || fail "Pause: title $(title)"
if [ -n "$wm_pid" ]; then
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key alt+F4
else
    window_keys Escape F12
fi
wait_for "Thank's for using KIVO." && pass "closing the paused window gives the farewell" || fail "close while paused: no farewell"
wait_file "$work/window.rc" 5
[ "$(cat "$work/window.rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/window.rc" 2>/dev/null)"
tm kill-session -t kivo

finish
