#!/usr/bin/env bash
# The dialogs in a real terminal (tmux): the 531 dialog screen line by line,
# typed å echoed as å, Backspace across the wrap of a long line in a narrow
# terminal, a key without a character at a key wait kept out of the next
# prompt, Backspace back to a full row ending the line as typing straight does,
# keys typed ahead never echoed by the terminal, the empty-pattern
# farewell with exit code 0, Ctrl-Z and fg in an interactive shell, and
# Ctrl-C, SIGTERM and SIGHUP in the middle of a dialog: the program ends at
# once and the terminal's settings are as they were before it started.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
export LC_ALL=C.UTF-8
use_tmux -u
cp "$font" "$work/font.dat"

# start [COLUMNS]: the program in a pane of COLUMNS x 25, its shell's pid in
# $work/shell, the terminal settings before and after, its exit code
start() {
    rm -f "$work/rc" "$work/before" "$work/after" "$work/shell"
    open_pane "${1:-80}" 25 -c "$work" \
        "sh -c 'echo \$\$ >shell; stty -g >before; \"$bin\"; echo \"exit=\$?\" >rc; stty -g >after; sleep 60'"
    wait_for "KIVO-Siteswap :"
}
program_pid() { pgrep -P "$(cat "$work/shell")" -x kivo-bin; }

# ended CODE WHAT: the program ended with CODE and the terminal is as before
ended() {
    local code=$1 what=$2
    wait_file "$work/rc" || { fail "$what: the program did not end"; screen; return 1; }
    [ "$(cat "$work/rc")" = "exit=$code" ] || { fail "$what: $(cat "$work/rc"), not exit=$code"; return 1; }
    wait_file "$work/after" || { fail "$what: no settings after"; return 1; }
    cmp -s "$work/before" "$work/after" || { fail "$what: the terminal settings changed"; return 1; }
}

# --- the 531 dialog screen ----------------------------------------------------
start || { fail "no prompt"; exit 1; }
keys -l 531
keys Enter
wait_for "Number of balls (3) :" && keys Enter
wait_for "Balls in left hand (2) :" && keys Enter
wait_for "Press any key to display the pattern..."
settle
want=$(printf '%s\n' "KIVO-Siteswap : 531" "" "Number of balls (3) :" "Balls in left hand (2) :" \
    "Balls in right hand : 1" "" "Press any key to display the pattern...")
if [ "$(screen | sed -n 17,23p)" = "$want" ] && [ "$(screen | sed -n 1p)" = "KIVO v1.0" ]; then
    pass "531: the dialog screen, lines 17 to 23 below the help screen"
else
    fail "531: the dialog screen"
    screen | cat -A | sed -n 15,25p
fi
# the cursor waits behind the last text
[ "$(tm display-message -t kivo -p '#{cursor_x},#{cursor_y}')" = "39,22" ] \
    && pass "531: the cursor waits behind \"...pattern...\"" || fail "531: cursor at $(tm display-message -t kivo -p '#{cursor_x},#{cursor_y}')"
keys C-c
ended 130 "Ctrl-C at the final wait" && pass "Ctrl-C at the final wait: exit code 130, terminal as before"

# --- å echoed as typed, the empty-pattern farewell -----------------------------
start || { fail "no prompt"; exit 1; }
keys -l "3å"
settle
if [ "$(screen | sed -n 17p)" = "KIVO-Siteswap : 3å" ]; then pass "typed å is echoed as å"; else fail "echo of å: $(screen | sed -n 17p)"; fi
# it reached the program as one character: one Backspace removes it
keys BSpace
settle
[ "$(screen | sed -n 17p)" = "KIVO-Siteswap : 3" ] && pass "one Backspace takes the å back" || fail "Backspace after å: $(screen | sed -n 17p)"
keys BSpace Enter
if ended 0 "empty pattern"; then
    want=$(printf '%s\n' "KIVO-Siteswap :" "" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck...")
    [ "$(screen | sed -n 17,22p)" = "$want" ] && pass "empty pattern: the farewell below the prompt, exit code 0, terminal as before" \
        || { fail "empty pattern: the farewell"; screen; }
fi

# --- Backspace across the wrap of a line in 40 columns --------------------------
# the prompt is 16 characters, so 24 more fill the first row exactly
start 40 || { fail "no prompt at 40 columns"; exit 1; }
# the help screen wraps at 40 columns and scrolls: prompt_rows finds the prompt's row anew
keys -l "$(printf '5%.0s' {1..24})"
keys BSpace
keys -l 3
keys -l 1
keys BSpace BSpace
keys -l 42
settle
prompt_rows
if [ "$first" = "KIVO-Siteswap : $(printf '5%.0s' {1..23})4" ] && [ "$second" = "2" ]; then
    pass "Backspace across the row end erases the right cells; typing goes on where it should"
else
    fail "wrapped line: \"$first\" / \"$second\""
fi
keys BSpace BSpace BSpace
settle
prompt_rows
[ "$first" = "KIVO-Siteswap : $(printf '5%.0s' {1..22})" ] && [ -z "$second" ] \
    && pass "three more Backspaces: back on the first row, the second empty" || fail "after three Backspaces: \"$first\" / \"$second\""
keys Enter
wait_for "Number of balls (5) :" && pass "the line read is the line shown (22 fives: 5 balls)" || fail "the edited line"

# --- keys typed ahead wait for the program and are not echoed -------------------
# at the ball-count prompt: the program is busy only briefly, so the test is
# that what is typed while no line is read (a key wait) is not shown
start || { fail "no prompt"; exit 1; }
keys -l x
keys Enter
wait_for "Press any key to enter a new pattern..." || fail "rejection of x"
settle
before=$(screen)
pid=$(program_pid)
kill -STOP "$pid"
keys -l 7
sleep 0.3
after=$(screen)
kill -CONT "$pid"
[ "$before" = "$after" ] && pass "a key typed while the program is not reading is not echoed" || fail "the terminal echoed a key"
# the 7 ended the key wait: the help screen is back with the prompt
wait_for "KIVO-Siteswap :" && settle
keys -l 3
keys Enter
wait_for "Number of balls (3) :" && pass "the typed-ahead key ended the wait, the next dialog goes on" \
    || fail "after the typed-ahead key"

# --- a key without a character at the rejection's key wait ----------------------
# it ends the wait, and nothing of it reaches the next prompt: an Enter there
# is an empty line (the farewell)
for key in Right Left Up Home End PPage NPage IC DC F1; do
    start || { fail "no prompt"; exit 1; }
    keys -l x
    keys Enter
    wait_for "Press any key to enter a new pattern..." || { fail "$key: rejection of x"; continue; }
    keys "$key"
    wait_for "KIVO-Siteswap :" && settle
    line=$(screen | grep "^KIVO-Siteswap :" | tail -1)
    keys Enter
    if [ "$line" = "KIVO-Siteswap :" ] && ended 0 "$key at the key wait" && screen | grep -qF "Thank's for using KIVO."; then
        pass "$key at the key wait: an empty prompt, then Enter gives the farewell"
    else
        fail "$key at the key wait: the prompt shows \"$line\""
    fi
done

# --- Backspace back to exactly a full row --------------------------------------
# 65 characters after the 16 of the prompt wrap the line; one Backspace makes
# it the 80 of a full row, and the screen is the one that typing 64 gives
dialog_screen() {  # dialog_screen TYPED...: the screen at the ball-count prompt
    start || return 1
    keys -l "$1"
    [ -n "${2:-}" ] && keys "$2"
    keys Enter
    wait_for "Number of balls (" || return 1
    settle
    screen
    keys C-c
    ended 130 "the ball-count prompt after a long line" >/dev/null
}
straight=$(dialog_screen "$(printf '5%.0s' {1..64})")
erased=$(dialog_screen "$(printf '5%.0s' {1..65})" BSpace)
if [ -n "$straight" ] && [ "$straight" = "$erased" ]; then
    pass "a full row reached by Backspace ends as one typed straight: \"Number of balls\" on the same row"
else
    fail "full row by Backspace: the screens differ"
    diff <(echo "$straight") <(echo "$erased")
fi

# --- SIGTERM and SIGHUP in the middle of a dialog --------------------------------
for sig in TERM HUP; do
    start || { fail "no prompt"; exit 1; }
    keys -l 531
    keys Enter
    wait_for "Number of balls (3) :" || continue
    keys -l 4
    settle
    kill -s "$sig" "$(program_pid)"
    code=$((128 + $(kill -l "$sig")))
    ended "$code" "SIG$sig" && pass "SIG$sig at the ball-count prompt: ends with $code, terminal as before"
done

# --- Ctrl-C while a line is read -------------------------------------------------
start || { fail "no prompt"; exit 1; }
keys -l 531
keys Enter
wait_for "Number of balls (3) :"
keys Enter
wait_for "Balls in left hand (2) :"
keys -l 1
keys C-c
ended 130 "Ctrl-C at the left-hand prompt" && pass "Ctrl-C at the left-hand prompt: exit code 130, terminal as before"

# --- Ctrl-Z and fg in an interactive shell ---------------------------------------
if command -v bash >/dev/null; then
    tm kill-session -t kivo >/dev/null 2>&1
    rm -f "$work/before" "$work/during" "$work/after"
    open_pane 80 40 -c "$work" "env PS1='$ ' bash --norc --noprofile -i"
    sleep 0.3
    keys "stty -g >before; \"$bin\"; stty -g >after" Enter
    wait_for "KIVO-Siteswap :"
    keys -l 53
    settle
    keys C-z
    wait_for "Stopped" && keys "stty -g >during; fg" Enter
    wait_file "$work/during" 5
    cmp -s "$work/before" "$work/during" && pass "Ctrl-Z stops the program with the terminal as before" \
        || fail "Ctrl-Z: the terminal while stopped differs"
    settle
    [ "$(screen | grep -c '^KIVO-Siteswap : 53$')" = 2 ] && pass "fg redraws the line being edited" \
        || { fail "fg: the line is not redrawn"; screen; }
    keys -l 1
    keys Enter
    wait_for "Number of balls (3) :" && pass "after fg the line goes on: 531 read" || fail "after fg"
    keys C-c
    wait_file "$work/after" 5
    cmp -s "$work/before" "$work/after" && pass "and the terminal is as before at the end" || fail "after fg and Ctrl-C: settings differ"
fi

finish "all dialog checks passed"
