#!/usr/bin/env bash
# Standard input and output that are no terminal: lines and keys are read
# from the input as bytes (UTF-8 translated, other bytes taken as CP437), the
# text is written plainly (UTF-8, "\n" line ends, no escape sequences), and
# wherever the input ends the program leaves at once with exit code 0: at the
# pattern prompt and in a dialog with the farewell (a dialog's line ended
# first), at a key wait without a word more. An animation with no display and
# no terminal to be shown on is not run: the program says so on standard error
# and ends with 1. A run that hangs is stopped after 20 s and fails.
source "$(dirname "$0")/lib/common.bash"

need_files program
cp "$font" "$work/font.dat"
cd "$work" || exit 1

# run INPUT (printf format): the program with INPUT on a pipe, output in out
run() {
    # shellcheck disable=SC2059
    printf "$1" | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" >out 2>err
    rc=$?
}
# ends_with TEXT...: the last lines of the output, exactly
ends_with() {
    local want
    want=$(printf '%s\n' "$@")
    [ "$(tail -n "$#" out)" = "$want" ]
}
plain() { ! grep -q $'\x1b' out && ! grep -q $'\r' out; }

run ''
ends_with "KIVO-Siteswap : " "" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck..." \
    && [ "$rc" = 0 ] && [ "$(head -1 out)" = "KIVO v1.0" ] && plain \
    && pass "no input: help screen, prompt, farewell as after an empty line, exit code 0, plain text" || fail "no input (rc $rc)"

# the input ends inside a dialog: the question's line is ended, then the
# farewell as after an empty pattern, exit code 0
farewell=("" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck...")
while IFS='|' read -r input last; do
    run "$input"
    ends_with "$last" "${farewell[@]}" && [ "$rc" = 0 ] \
        && pass "input ends in a dialog ($input): \"$last\" ended, the farewell, exit code 0" \
        || fail "end in a dialog ($input, rc $rc): $(tail -n 7 out | tr '\n' '|')"
done <<'CASES'
531\n|Number of balls (3) : 
531\n\n|Balls in left hand (2) : 
531\n5|Number of balls (3) : 5
531\n7\n|Balls in left hand (4) : 
CASES

run '531\r\n\r\n\r\n'
[ "$rc" = 0 ] && [ "$(tail -c 39 out)" = "Press any key to display the pattern..." ] \
    && grep -qFx "Balls in right hand : 1" out \
    && pass "CR LF line ends: each one Enter; input ends at the key wait: exit code 0" || fail "end at the key wait (rc $rc)"

run '5\xc3\xa53\n7\n'
grep -qFx "KIVO-Siteswap : 5å3" out && grep -qFx "Patterns may only contain characters 0-9, !, M, O, S, T, . and +." out \
    && [ "$rc" = 0 ] && pass "UTF-8 å read as one character, echoed as å, rejected" || fail "å from a pipe (rc $rc)"

run '\x86\n'
grep -qFx "KIVO-Siteswap : å" out && [ "$rc" = 0 ] \
    && pass "a lone CP437 byte is taken as that character" || fail "CP437 byte from a pipe (rc $rc)"

nowhere="kivo: the animation cannot be shown: no display is reachable, and standard output is no terminal that takes escape sequences"
run '531\n\n\nx\033'
[ "$rc" = 1 ] && [ "$(tail -c 39 out)" = "Press any key to display the pattern..." ] && [ "$(cat err)" = "$nowhere" ] \
    && pass "the animation with no display and no terminal: the dialogs, then why it is not shown, exit code 1" \
    || fail "animation from a pipe (rc $rc): $(tail -c 80 out) / $(cat err)"

# the two on one pipe (2>&1): the error on a line of its own after the key wait's line
printf '531\n\n\nx\033' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" >both 2>&1
rc=$?
[ "$rc" = 1 ] && [ "$(tail -n 2 both)" = "$(printf '%s\n' "Press any key to display the pattern..." "$nowhere")" ] \
    && pass "with standard error on the same pipe, the error starts on a line of its own" \
    || fail "error and dialog on one pipe (rc $rc): $(tail -n 2 both | cat -A)"

run "$(printf '5%.0s' {1..130})\n\n"
line=$(grep "^KIVO-Siteswap : " out | head -1)
[ "${#line}" = $((16 + 126)) ] && grep -qFx "Number of balls (5) : " out \
    && pass "a line of 130 characters is read as its first 126" || fail "the 126 limit from a pipe: ${#line}"

env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" <&- >out 2>err
rc=$?
[ "$rc" = 0 ] && ends_with "Good luck..." && pass "closed standard input: farewell, exit code 0" || fail "closed input (rc $rc)"

# little memory: from the least address space in which the memory test of
# the start-up can run on, in steps up to 2 MB more, every run ends as the
# program decides: with the start-up's memory message (exit code 0), or with
# the dialogs and the word that the animation has nowhere to be shown (exit
# code 1). None is ended by a library.
low_memory() {  # low_memory KB: the program with that much address space
    (ulimit -v "$1"; printf '531\n\n\n\x1b' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" >out 2>err) 2>/dev/null
    rc=$?
}
floor=
# a sanitizer's shadow memory needs terabytes of address space: no limit fits
ldd "$bin" 2>/dev/null | grep -q libasan && floor=skip && echo "skipped: little memory (a sanitizer build)"
for ((kb = 16000; kb <= 64000 && ${#floor} == 0; kb += 50)); do
    low_memory "$kb"
    [ "$rc" = 0 ] && grep -qF "Not enough heap memory available. You need at least 153 K." out && { floor=$kb; break; }
done
if [ -z "$floor" ]; then
    fail "no address-space limit gives the start-up's memory message"
elif [ "$floor" != skip ]; then
    bad=
    for ((kb = floor; kb <= floor + 2048; kb += 50)); do
        low_memory "$kb"
        if ! { [ "$rc" = 0 ] && grep -qF "Not enough heap memory available." out; } \
            && ! { [ "$rc" = 1 ] && [ "$(cat err)" = "$nowhere" ]; }; then
            bad+=" ${kb}K:rc=$rc"
        fi
    done
    [ -z "$bad" ] && pass "little memory ($floor K and up): the memory message (0) or the dialogs and why there is no animation (1)" \
        || fail "little memory:$bad"
fi

finish "all pipe checks passed"
