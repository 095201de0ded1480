#!/usr/bin/env bash
# The pattern prompt's history in a real terminal (tmux): Up brings back the
# last pattern, also after a restart; a refused pattern is brought back and
# mended with the editing keys; a line that fills its row ends where a plain
# one does; editing across the wrap of a long line in 40
# columns shows the line as it is read; Ctrl-D on an empty line ends the
# program as an empty pattern does; the history file holds what was typed.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
export LC_ALL=C.UTF-8
use_tmux -u
cp "$font" "$work/font.dat"

# start [COLUMNS]: the program in a fresh pane, its exit code in $work/rc
start() {
    rm -f "$work/rc"
    open_pane "${1:-80}" 25 -c "$work" "sh -c '\"$bin\"; echo \$? >rc; sleep 60'"
    wait_for "KIVO-Siteswap :"
}

# --- a pattern, then Up in the same run and after a restart ----------------------
start || { fail "no prompt"; exit 1; }
start_pattern 531
wait_for "Press any key" >/dev/null
keys Space
wait_for "KIVO-Siteswap :" && settle
keys Up
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : 531" ] && pass "Up brings back the pattern typed before" || fail "Up in the same run: \"$first\""
keys C-c
wait_file "$work/rc"
[ "$(cat "$work/state/kivo/history" 2>/dev/null)" = "531" ] && pass "the history file holds the pattern" \
    || fail "history file: $(cat "$work/state/kivo/history" 2>&1)"

start || { fail "no prompt after the restart"; exit 1; }
keys Up
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : 531" ] && pass "Up after a restart brings back the last pattern" || fail "Up after a restart: \"$first\""
keys Enter
wait_for "Number of balls (3) :" && pass "the recalled pattern is read: 3 balls" || fail "the recalled pattern"
keys C-c

# --- a refused pattern brought back and mended -------------------------------------
start || { fail "no prompt"; exit 1; }
keys -l 5x1
keys Enter
wait_for "Press any key to enter a new pattern..." && keys -l k
wait_for "KIVO-Siteswap :" && settle
keys Up
keys Left BSpace
keys -l 3
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : 531" ] && pass "the refused 5x1 comes back and is mended to 531" || fail "mended line: \"$first\""
keys Enter
wait_for "Number of balls (3) :" && pass "the mended line is what the program reads" || fail "the mended line read"
keys C-c

# --- editing across the wrap in 40 columns ------------------------------------------
start 40 || { fail "no prompt at 40 columns"; exit 1; }
# 16 + 30 characters: the line wraps after 24
keys -l 123456789012345678901234567890
keys Home
settle
row=$(screen | grep -n "^KIVO-Siteswap :" | tail -1 | cut -d: -f1)
[ "$(tm display-message -t kivo -p '#{cursor_x},#{cursor_y}')" = "16,$((row - 1))" ] \
    && pass "Home puts the cursor at the line's start, a row up" || fail "cursor after Home: $(tm display-message -t kivo -p '#{cursor_x},#{cursor_y}')"
keys -l T
# the cursor six back from the end, before the 5 of the second row: Del takes it
keys End Left Left Left Left Left Left DC
settle
prompt_rows
if [ "$first" = "KIVO-Siteswap : T12345678901234567890123" ] && [ "$second" = "467890" ]; then
    pass "Home, a character put in and Del across the wrap show the line as it is"
else
    fail "wrapped edit: \"$first\" / \"$second\""
fi
keys Down Up
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : 531" ] && [ -z "$second" ] && pass "a shorter line from the history leaves no rest of the long one" \
    || fail "after Up: \"$first\" / \"$second\""
keys Down
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : T12345678901234567890123" ] && [ "$second" = "467890" ] \
    && pass "Down comes back to the line being typed" || fail "after Down: \"$first\" / \"$second\""
keys C-c

# --- a line that fills its row exactly: after Enter the dialogs stand where
# they stand for the same line typed plainly
dialog_after() {  # dialog_after KEYS...: the screen once the ball count is asked
    start 40 || return 1
    keys -l 333333333333333333333333
    [ $# -gt 0 ] && keys "$@"
    keys Enter
    wait_for "Number of balls (3) :" >/dev/null && settle
    screen
    keys C-c
}
plain=$(dialog_after)
edited=$(dialog_after Left Home End)
[ -n "$plain" ] && [ "$plain" = "$edited" ] && pass "a full row edited and read: the screen below it as for the plain line" \
    || { fail "full row: the screens differ"; diff <(echo "$plain") <(echo "$edited"); }

# --- Ctrl-D on an empty line ---------------------------------------------------------
start || { fail "no prompt"; exit 1; }
keys C-d
wait_file "$work/rc"
# the pane may show the program's last lines a moment after it has ended
wait_for "Good luck..." >/dev/null
want=$(printf '%s\n' "KIVO-Siteswap :" "" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck...")
[ "$(cat "$work/rc")" = 0 ] && [ "$(screen | sed -n 17,22p)" = "$want" ] \
    && pass "Ctrl-D on an empty line: the empty-pattern farewell, exit 0" || { fail "Ctrl-D"; screen; }

[ "$(cat "$work/state/kivo/history")" = "$(printf '531\n5x1\n531\n333333333333333333333333')" ] \
    && pass "the history file: each typed pattern once in a row, oldest first" \
    || fail "history file at the end: $(cat "$work/state/kivo/history")"

# --- a pattern from the command line is remembered as if typed --------------------
rm -f "$work/rc"
open_pane 80 25 -c "$work" "env -u DISPLAY -u WAYLAND_DISPLAY sh -c '\"$bin\" 97531 --balls 5 --left 3 --start --terminal --no-sound; echo \$? >rc; sleep 60'"
sleep 1
keys Escape
wait_file "$work/rc"
start || { fail "no prompt"; exit 1; }
keys Up
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : 97531" ] && pass "a pattern given on the command line comes back with Up" \
    || fail "Up after kivo 97531: \"$first\""
keys C-c

# --- a line whose last character stands in the last column: the cursor waits
# behind it on that row, whether the line was typed, recalled or walked over
cursor_after() {  # cursor_after KEYS...: the cursor once the keys are shown, in 40 columns
    start 40 || return 1
    keys "$@"
    settle
    tm display-message -t kivo -p '#{cursor_x},#{cursor_y}'
    keys C-c
}
typed=$(cursor_after -l 333333333333333333333333)
all_same=yes
for moves in "Up Up" "Up Up Left Right" "Up Up Home End" "Up Up Down Up"; do
    # shellcheck disable=SC2086
    [ "$(cursor_after $moves)" = "$typed" ] || { all_same=no; fail "cursor after $moves: $(cursor_after $moves), typed: $typed"; }
done
[ "${typed%%,*}" = 40 ] && [ $all_same = yes ] && pass "a line that fills its row: one cursor place, behind its last character" \
    || fail "cursor of the typed full row: $typed"

# --- a wrapped line edited after the terminal got narrower: the line is drawn
# anew at the new width, once
printf '%s\n' "$(printf '3%.0s' $(seq 100))" >>"$work/state/kivo/history"
rm -f "$work/rc"
open_pane 30 12 -c "$work" "sh -c '\"$bin\"; echo \$? >rc; sleep 60'"
wait_for "KIVO-Siteswap :" >/dev/null
for key in Up Home A B C End Z; do keys $key; done
settle
tm resize-window -t kivo -x 17 -y 12
settle
keys Left Left Left BSpace
settle
line="KIVO-Siteswap : ABC$(printf '3%.0s' $(seq 99))Z"
want=$(for ((at = 0; at < ${#line}; at += 17)); do echo "${line:at:17}"; done)
row=$(screen | grep -n "^KIVO-Siteswap :" | tail -1 | cut -d: -f1)
shown=$(screen | sed -n "${row},\$p" | sed '/^$/d')
[ "$(screen | grep -c "KIVO-Siteswap :")" = 1 ] && [ "$shown" = "$want" ] \
    && [ "$(tm display-message -t kivo -p '#{cursor_x},#{cursor_y}')" = "14,$((row - 1 + 6))" ] \
    && pass "after a resize the edited wrapped line is drawn once, at the new width, the cursor in it" \
    || { fail "after the resize"; screen; tm display-message -t kivo -p '#{cursor_x},#{cursor_y}'; }
keys C-c

finish "all history checks passed"
