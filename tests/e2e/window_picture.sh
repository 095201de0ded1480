#!/usr/bin/env bash
# The SDL window under its own Xvfb server, driven by kivo_window_probe: the
# known test frame presented and compared pixel by pixel with a screenshot
# (palette colours, 4:3 area at the expected scale, black bars), a frame with
# a few changes and back again, a resize with
# letterboxing, hiding and showing again with size and place kept, the keys
# typed into the window, Ctrl-C, and, where openbox is installed, Alt+Enter
# and closing the window through the window manager.
source "$(dirname "$0")/lib/common.bash"

skip_without Xvfb
need_tools xwininfo xdotool import
need_files probe
keep_screenshots ppm

start_xvfb
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
probe_pid=
on_exit 'stop_pid "$probe_pid"'

# --- the probe ------------------------------------------------------------------
start_probe() {
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    "$probe" window <"$work/in" >"$work/out" 2>"$work/err" &
    probe_pid=$!
    exec 7>"$work/in"
}
# ask COMMAND: sends it and waits for its "ok"
ask() {
    local before
    before=$(grep -c '^ok$' "$work/out" 2>/dev/null)
    echo "$1" >&7
    for ((i = 0; i < 100; i++)); do
        [ "$(grep -c '^ok$' "$work/out" 2>/dev/null)" -gt "$before" ] && return 0
        sleep 0.05
    done
    echo "no answer to $1"
    return 1
}
stop_probe() {
    echo quit >&7 2>/dev/null
    exec 7>&-
    wait "$probe_pid" 2>/dev/null
    probe_pid=
}

screenshot() { import -window root -depth 8 "ppm:$1" 2>/dev/null; }
compare_window() {  # compare_window NAME X Y W H [spotted]
    screenshot "$work/$1.ppm"
    "$probe" compare "$work/$1.ppm" "$2" "$3" "$4" "$5" ${6:-} >"$work/$1.txt"
    local rc=$?
    cat "$work/$1.txt"
    return $rc
}

start_probe
ask enter || exit 1
ask present || exit 1
win=$(window_id)
[ -n "$win" ] || { fail "no window titled KIVO v1.0"; exit 1; }
sleep 0.3
read -r x y w h state <<<"$(geometry "$win")"
[ "$state" = IsViewable ] && pass "Enter shows the window" || fail "the window is $state after Enter"
# 1280 x 1024: the largest multiple of 320 x 240 with room for a title bar is 4
[ "$w" = 1280 ] && [ "$h" = 960 ] && pass "first size 1280 x 960" || fail "first size $w x $h"
ask present
sleep 0.2
if compare_window full "$x" "$y" "$w" "$h"; then
    pass "every pixel of the frame in its palette colour, filling 1280 x 960"
else
    fail "the picture differs from the frame"
fi
# a frame that differs in a few places shows exactly, and so does the one
# before it again: only the changed parts are sent to the display
ask spotted
sleep 0.2
compare_window spotted "$x" "$y" "$w" "$h" spotted && pass "a frame with a few changes shows exactly" \
    || fail "the picture after a few changes"
ask present
sleep 0.2
compare_window unspotted "$x" "$y" "$w" "$h" && pass "the frame before shows again exactly" \
    || fail "the picture after the changes were undone"

# a wide window: an 800 x 600 picture centred between black bars
xdotool windowsize --sync "$win" 1000 600 2>/dev/null || xdotool windowsize "$win" 1000 600
sleep 0.3
ask present
sleep 0.2
read -r x y w h state <<<"$(geometry "$win")"
if [ "$w" = 1000 ] && [ "$h" = 600 ] && compare_window wide "$x" "$y" "$w" "$h"; then
    pass "resized to 1000 x 600: the 4:3 picture letterboxed"
else
    fail "after the resize to 1000 x 600 (now $w x $h)"
fi
# a tall one: 600 x 450 across, bars above and below; the window redraws the
# last picture at its new size by itself, before the next Present
xdotool windowsize --sync "$win" 600 700 2>/dev/null || xdotool windowsize "$win" 600 700
sleep 0.5
read -r x y w h state <<<"$(geometry "$win")"
if [ "$w" = 600 ] && [ "$h" = 700 ] && compare_window tall "$x" "$y" "$w" "$h"; then
    pass "resized to 600 x 700: the 4:3 picture with bars above and below"
else
    fail "after the resize to 600 x 700 (now $w x $h)"
fi
xdotool windowmove "$win" 50 60
sleep 0.3
read -r x y w h state <<<"$(geometry "$win")"
placed="$x $y $w $h"

ask leave
sleep 0.3
read -r x2 y2 w2 h2 state <<<"$(geometry "$win")"
[ "$state" = IsUnMapped ] && pass "Leave hides the window" || fail "the window is $state after Leave"
screenshot "$work/hidden.ppm"
convert "$work/hidden.ppm" -format '%[fx:maxima.r+maxima.g+maxima.b]' info: >"$work/hidden.txt" 2>/dev/null
[ "$(cat "$work/hidden.txt")" = 0 ] && pass "nothing of the picture left on the screen" \
    || fail "the screen is not black after Leave"

ask enter
ask present
sleep 0.3
[ "$(window_id)" = "$win" ] && pass "the same window comes back" || fail "a new window after Enter"
read -r x y w h state <<<"$(geometry "$win")"
[ "$state" = IsViewable ] && [ "$x $y $w $h" = "$placed" ] && pass "shown again at $placed" \
    || fail "shown again as $state at $x $y $w $h, was $placed"
compare_window again "$x" "$y" "$w" "$h" >/dev/null || fail "the picture after showing again"

# --- keys -------------------------------------------------------------------------
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.2
: >"$work/keys.before"
grep '^key' "$work/out" >"$work/keys.before"
xdotool type --delay 40 '531+-wQ'
xdotool type --delay 40 'åäö'
xdotool key --delay 40 space Return Escape BackSpace Up Left Right Down Home End Prior Next Insert Delete F1 F10
sleep 0.5
grep '^key' "$work/out" | tail -n +$(($(wc -l <"$work/keys.before") + 1)) | awk '{ printf "%s ", $2 }' >"$work/keys.got"
want="53 51 49 43 45 119 81 134 132 148 32 13 27 8 0 72 0 75 0 77 0 80 0 71 0 79 0 73 0 81 0 82 0 83 0 59 0 68 "
[ "$(cat "$work/keys.got")" = "$want" ] && pass "typed keys give their codes, once each" \
    || fail "keys: got '$(cat "$work/keys.got")', want '$want'"

xdotool key ctrl+c
for ((i = 0; i < 50; i++)); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
wait "$probe_pid"
rc=$?
probe_pid=
exec 7>&-
[ "$rc" = 130 ] && pass "Ctrl-C in the window ends with 130" || fail "Ctrl-C gave exit code $rc"

# --- with a window manager ------------------------------------------------------
if start_openbox; then
    start_probe
    ask enter
    ask present
    win=$(window_id)
    xdotool windowfocus --sync "$win" 2>/dev/null
    sleep 0.3
    read -r x y w h state <<<"$(geometry "$win")"
    xdotool key alt+Return
    sleep 0.5
    ask present
    sleep 0.2
    read -r fx fy fw fh state <<<"$(geometry "$win")"
    if [ "$fw" = 1280 ] && [ "$fh" = 1024 ] && compare_window fullscreen "$fx" "$fy" "$fw" "$fh"; then
        pass "Alt+Enter: fullscreen, the picture letterboxed on 1280 x 1024"
    else
        fail "Alt+Enter: window at $fx $fy $fw $fh"
    fi
    xdotool key alt+Return
    sleep 0.5
    read -r x2 y2 w2 h2 state <<<"$(geometry "$win")"
    [ "$w2 $h2" = "$w $h" ] && pass "Alt+Enter again: back to $w x $h" || fail "Alt+Enter again: $w2 x $h2, was $w x $h"
    grep -c '^key' "$work/out" >"$work/keys.count"
    xdotool key alt+F4
    sleep 0.5
    if [ "$(grep '^key' "$work/out" | awk '{ printf "%s ", $2 }')" = "27 " ]; then
        pass "closing the window gives one ESC, Alt+Enter no key"
    else
        fail "close: keys '$(grep '^key' "$work/out" | awk '{ printf "%s ", $2 }')'"
    fi
    stop_probe
else
    echo "skipped: Alt+Enter and closing through a window manager (openbox is not installed)"
fi

finish
