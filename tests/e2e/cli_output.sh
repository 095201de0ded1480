#!/usr/bin/env bash
# kivo's and kivo-export's answers that go to standard output, where that output cannot take
# them: --help, --version and --check into a full disk (/dev/full) or a closed
# standard output say so on standard error and end with a failure, never with
# the code of an answer that was lost; and --terminal with an output that is no
# terminal refuses at once, as --window does without a display, before the
# prompt is shown.
source "$(dirname "$0")/lib/common.bash"

need_files program
export LC_ALL=C.UTF-8

# --- answers that cannot be written ------------------------------------------------
export_bin=${KIVO_BINARY_DIR:-}/kivo-export
# each case: the program, the output (full or closed), the exit code wanted,
# the arguments
cases=(
    "kivo full 1 --help"
    "kivo full 1 --version"
    "kivo closed 1 --help"
    "kivo closed 1 -V"
    "kivo full 2 --check 531"
    "kivo full 2 --check 543"
    "kivo closed 2 --check 531"
    "kivo-export full 1 --help"
    "kivo-export full 1 --version"
    "kivo-export closed 1 --help"
    "kivo-export closed 1 --version"
)
for case in "${cases[@]}"; do
    read -r program output want args <<<"$case"
    program_bin=$bin
    [ "$program" = kivo-export ] && program_bin=$export_bin
    # shellcheck disable=SC2086  # the words are the arguments
    if [ "$output" = full ]; then
        "$program_bin" $args >/dev/full 2>"$work/err" </dev/null
    else
        "$program_bin" $args >&- 2>"$work/err" </dev/null
    fi
    rc=$?
    if [ "$rc" = "$want" ] && grep -q "^$program: standard output: " "$work/err"; then
        pass "$program $args into a $output output: exit $rc and the reason on standard error"
    else
        fail "$program $args into a $output output: exit $rc (not $want), standard error: $(cat "$work/err")"
    fi
done
"$export_bin" --version >"$work/version" && grep -q '^kivo-export 1.0$' "$work/version" \
    && pass "kivo-export --version into a file: exit 0" || fail "kivo-export --version into a file"

# the dialogs' text of a plain run that cannot be written is no success either
for output in full closed; do
    if [ "$output" = full ]; then
        printf '\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$bin" -n >/dev/full 2>"$work/err"
    else
        printf '\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$bin" -n >&- 2>"$work/err"
    fi
    rc=$?
    if [ "$rc" = 1 ] && grep -q "^kivo: standard output: " "$work/err"; then
        pass "a plain run into a $output output: exit 1 and the reason on standard error"
    else
        fail "a plain run into a $output output: exit $rc (not 1), standard error: $(cat "$work/err")"
    fi
done

# the same answers where they can be written are unchanged
"$bin" --help >"$work/help" && grep -q '^Usage: kivo ' "$work/help" && pass "--help into a file: exit 0" \
    || fail "--help into a file"
"$bin" --check 543 >"$work/check"
[ $? = 1 ] && grep -q 'both land at beat 6' "$work/check" && pass "--check 543 into a file: exit 1 with the clash" \
    || fail "--check 543 into a file: $(cat "$work/check")"

# --- --terminal where there is no terminal to draw on ---------------------------------
printf '531\n\n\n\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --terminal >"$work/term.out" 2>"$work/term.err"
rc=$?
if [ "$rc" = 1 ] && grep -q '^kivo: --terminal: ' "$work/term.err" && [ ! -s "$work/term.out" ]; then
    pass "--terminal with standard output in a file: one line on standard error, exit 1, no prompt"
else
    fail "--terminal into a file: exit $rc, out: $(head -3 "$work/term.out"), err: $(cat "$work/term.err")"
fi
# without --terminal the same run goes on as it always has
(cd "$KIVO_SOURCE_DIR/data" && printf '\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >"$work/plain.out" 2>&1)
[ $? = 0 ] && grep -q 'Good luck...' "$work/plain.out" && pass "the same run without --terminal: the farewell, exit 0" \
    || fail "the plain run into a file: $(tail -3 "$work/plain.out")"

finish "all output checks passed"
