#!/usr/bin/env bash
# The pattern tools as a user runs them: a long listing cut short by head ends
# at once and quietly; the joined pattern of --transition, the lines of
# --generate and the named patterns of --list are taken by the dialogs and
# juggled (kivo-export runs the real program on them and records the throws'
# tones); malformed words get one line and exit 2.
source "$(dirname "$0")/lib/common.bash"

need_files program font
export_bin=${KIVO_BINARY_DIR:-}/kivo-export
[ -x "$export_bin" ] || { echo "no kivo-export at $export_bin"; exit 1; }
export LC_ALL=C.UTF-8

# --- a listing of millions into head -------------------------------------------------
# (the timeout only keeps a hang from holding the suite)
timeout 60 "$bin" --generate 5 9 16 2>"$work/head.err" | head -3 >"$work/head.out"
codes=("${PIPESTATUS[@]}")
if [ "${codes[0]}" != 124 ] && [ "$(wc -l <"$work/head.out")" = 3 ] && [ ! -s "$work/head.err" ]; then
    pass "--generate 5 9 16 | head -3: three lines, ended by the closed pipe (exit ${codes[0]}), nothing on standard error"
else
    fail "--generate 5 9 16 | head -3: exit ${codes[0]}, $(wc -l <"$work/head.out") lines, standard error: $(cat "$work/head.err")"
fi

# --- what the tools print is juggled ---------------------------------------------------
# juggled PATTERN: kivo-export takes it with the dialogs' proposals and throws
juggled() {
    "$export_bin" "$1" --font "$font" --frames 400 --trace "$work/trace.csv" >"$work/export.out" 2>&1 &&
        grep -q '^tone,' "$work/trace.csv"
}
joined=$("$bin" --transition 3 51 --joined)
if [ "$joined" = 33451512 ] && juggled "$joined"; then
    pass "kivo --transition 3 51 --joined: $joined is juggled"
else
    fail "the joined pattern '$joined': $(cat "$work/export.out")"
fi
"$bin" --transition 441 55050 --joined >"$work/joined" && juggled "$(cat "$work/joined")" \
    && pass "the round from 441 to 55050 and back is juggled" || fail "441 to 55050: $(cat "$work/joined")"

# in the jugglers' notation: throws above 9, and pairs
juggled_standard() {
    "$export_bin" --notation standard "$1" --font "$font" --frames 600 --trace "$work/trace.csv" >"$work/export.out" 2>&1 &&
        grep -q '^tone,' "$work/trace.csv"
}
for pair in "6 b97531" "6 b1" "(4,2) (4,2x)*" "[43]14 4"; do
    read -r from to <<<"$pair"
    joined=$("$bin" --notation standard --transition "$from" "$to" --joined)
    if [ -n "$joined" ] && juggled_standard "$joined"; then
        pass "kivo --notation standard --transition $from $to --joined: $joined is juggled"
    else
        fail "--notation standard --transition $from $to: '$joined' $(cat "$work/export.out")"
    fi
done

bad=()
for words in "3 5 3" "4 7 3 --excited" "2 6 5 --prime" "5 9 4 --include 9"; do
    # shellcheck disable=SC2086  # the words are the arguments
    for pattern in $("$bin" --generate $words | head -8); do
        juggled "$pattern" || bad+=("$pattern")
    done
done
[ ${#bad[@]} = 0 ] && pass "lines of --generate are juggled" || fail "not juggled: ${bad[*]}"

bad=()
while read -r pattern line; do
    case $line in
        *"(--notation standard)") juggled_standard "$pattern" || bad+=("$pattern") ;;
        *) juggled "$pattern" || bad+=("$pattern") ;;
    esac
done < <("$bin" --list)
[ ${#bad[@]} = 0 ] && pass "every pattern of --list is juggled" || fail "not juggled: ${bad[*]}"

# --- exit codes -----------------------------------------------------------------------
# each case: the exit code wanted, the lines wanted on standard error, the arguments
cases=(
    "0 0 --generate 6 5 3"
    "0 0 --generate 3 5 3 --count"
    "2 1 --generate 3 10 3"
    "2 1 --generate 3 5 0"
    "2 1 --generate x 5 3"
    "2 1 --generate 3 9 -3"
    "2 1 --generate -1 5 3"
    "2 1 --generate 3 -9 3 --prime"
    "2 1 --generate 3 5 3 --ground --excited"
    "2 1 --transition 3 4"
    "2 1 --transition 3 543"
)
for case in "${cases[@]}"; do
    read -r want lines args <<<"$case"
    # shellcheck disable=SC2086
    "$bin" $args >"$work/out" 2>"$work/err" </dev/null
    rc=$?
    if [ "$rc" = "$want" ] && [ "$(wc -l <"$work/err")" = "$lines" ]; then
        pass "kivo $args: exit $rc, $lines line(s) on standard error"
    else
        fail "kivo $args: exit $rc (not $want), standard error: $(cat "$work/err")"
    fi
done

# a negative number stands where BALLS, MAXTHROW or PERIOD does: that word's own message
for words in "3 9 -3:PERIOD" "-1 5 3:BALLS" "3 -9 3:MAXTHROW"; do
    # shellcheck disable=SC2086
    "$bin" --generate ${words%:*} >/dev/null 2>"$work/err"
    grep -q "^kivo: --generate: ${words#*:} .*'-" "$work/err" \
        && pass "--generate ${words%:*}: the ${words#*:} message" || fail "--generate ${words%:*}: $(cat "$work/err")"
done
# elsewhere such a word is still an unknown option
"$bin" 531 -3 >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qx "kivo: unknown option '-3'" "$work/err" && pass "kivo 531 -3: an unknown option" \
    || fail "kivo 531 -3: $(cat "$work/err")"

# a pattern too long for --check: kivo's line on standard error, nothing on standard output
long=$(printf '3%.0s' $(seq 127))
for notation in kivo standard; do
    "$bin" --notation "$notation" --check "$long" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc = 2 ] && [ ! -s "$work/out" ] && grep -qx 'kivo: --check: PATTERN has 127 characters, more than the 126 the prompt takes' "$work/err"; then
        pass "--notation $notation --check of 127 characters: the line on standard error, exit 2"
    else
        fail "--notation $notation --check of 127 characters: exit $rc, out: $(cat "$work/out"), err: $(cat "$work/err")"
    fi
done

finish "all pattern tool checks passed"
