#!/usr/bin/env bash
# The jugglers' notation in a real terminal: the program started with
# --notation standard in tmux without a display. The help screen shows the
# notation, the prompt takes the box, the dialogs' lines show the balls it
# fixes, the animation's strip shows the pattern as typed in lower case, and
# ESC ends with the farewell.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
use_tmux

cat >"$work/run.sh" <<EOF
cd "$KIVO_SOURCE_DIR/data" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --notation standard --no-sound 2>"$work/err"
echo \$? >"$work/rc"
sleep 60
EOF
open_pane 80 24 "bash $work/run.sh"

wait_for "Jugglers' notation" && pass "the help screen shows the notation beside the keys" \
    || fail "no notation on the help screen"
wait_for "KIVO-Siteswap :" || fail "no prompt"
keys -l "(4,2X)*"
keys Enter
if wait_for "Press any key to display the pattern..."; then
    grep -qxF "Number of balls : 3" <(screen) && grep -qxF "Balls in left hand : 1" <(screen) \
        && grep -qxF "Balls in right hand : 2" <(screen) \
        && pass "the dialogs' lines show what the box fixes: 3 balls, 1 in the left hand" \
        || { screen; fail "the box's ball lines"; }
else
    fail "no key wait after the box"
fi
keys -l x
# too small a terminal for the strip's glyphs: its top row shows the pattern as text
wait_for "(4,2x)*" && pass "the strip shows the pattern as typed, in lower case" || fail "no strip with (4,2x)*"
sleep 1
keys Escape
wait_for "Good luck..." && pass "ESC ends with the farewell" || fail "no farewell after ESC"
for ((i = 0; i < 50; i++)); do [ -s "$work/rc" ] && break; sleep 0.1; done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] && pass "exit code 0" || fail "exit code $(cat "$work/rc" 2>/dev/null)"
finish
