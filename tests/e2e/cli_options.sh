#!/usr/bin/env bash
# kivo's command line in a real terminal (tmux): --help and --version print
# and end with 0 leaving the terminal's settings alone, a bad option prints one
# line and where the usage is on standard error and ends with 2, --check judges a
# pattern, `kivo 531 --balls 3 --left 2 --start` juggles at once in the
# terminal display (with --no-sound opening no sound device), --start alone
# takes the proposals but waits after the warning, and a refused pattern from the command line shows the
# program's message and goes on interactively.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
export LC_ALL=C.UTF-8
use_tmux -u
cp "$font" "$work/font.dat"

# run_in_pane NAME ARGS...: the program with ARGS in a fresh pane, its
# standard output and error in NAME.out and NAME.err, the exit code in NAME.rc,
# the terminal's settings before and after in NAME.before and NAME.after
run_in_pane() {
    local name=$1
    shift
    rm -f "$work/$name".*
    printf '%q ' "$bin" "$@" >"$work/$name.cmd"
    open_pane 80 25 -c "$work" \
        "sh -c 'stty -g >$name.before; $(cat "$work/$name.cmd") >$name.out 2>$name.err; echo \$? >$name.rc; stty -g >$name.after; sleep 60'"
}
# ended NAME CODE: the run ended with CODE and the terminal is as before
ended() {
    wait_file "$work/$1.rc" || { fail "$1: did not end"; screen; return 1; }
    wait_file "$work/$1.after" || { fail "$1: no settings after"; return 1; }
    [ "$(cat "$work/$1.rc")" = "$2" ] || { fail "$1: exit code $(cat "$work/$1.rc"), not $2"; return 1; }
    cmp -s "$work/$1.before" "$work/$1.after" || { fail "$1: the terminal's settings changed"; return 1; }
}

# --- --help and --version ------------------------------------------------------
run_in_pane help --help
if ended help 0; then
    grep -q '^Usage: kivo \[OPTION\]... \[PATTERN\]' "$work/help.out" && grep -q -- '--no-sound' "$work/help.out" \
        && grep -q 'F12, Pause' "$work/help.out" && [ ! -s "$work/help.err" ] \
        && pass "--help: the usage with the options and keys on standard output, exit 0, terminal untouched" \
        || { fail "--help output"; cat "$work/help.out" "$work/help.err"; }
fi
run_in_pane version --version
if ended version 0; then
    [ "$(head -1 "$work/version.out")" = "kivo 1.0" ] && grep -q '^SDL [0-9]' "$work/version.out" \
        && pass "--version: kivo 1.0 and the SDL version, exit 0" || { fail "--version output"; cat "$work/version.out"; }
fi

# --- build/kivo: the build tree's launcher finds the font from any folder ---------
mkdir -p "$work/elsewhere"
launcher_out=$(cd "$work/elsewhere" && printf '\n' | "$KIVO_BINARY_DIR/kivo" 2>&1)
grep -q "Good luck..." <<<"$launcher_out" && ! grep -q "font.dat" <<<"$launcher_out" \
    && pass "build/kivo runs the program with its font from another folder" || fail "build/kivo: $launcher_out"

# --- bad command lines -----------------------------------------------------------
for bad in "--bogus" "531 441" "--balls"; do
    # shellcheck disable=SC2086  # the words are the arguments
    run_in_pane bad $bad
    if ended bad 2; then
        [ "$(head -1 "$work/bad.err" | cut -c1-6)" = "kivo: " ] \
            && [ "$(tail -n +2 "$work/bad.err")" = "Try 'kivo --help' for more information." ] \
            && [ ! -s "$work/bad.out" ] && pass "kivo $bad: one line and the hint on standard error, exit 2" \
            || { fail "kivo $bad: the message"; cat "$work/bad.err"; }
    fi
done

# --- --check -------------------------------------------------------------------------
run_in_pane check543 --check 543
ended check543 1 && grep -qx 'Not valid: throws at beats 1 and 2 both land at beat 6.' "$work/check543.out" \
    && pass "--check 543 names the clash and ends with 1" || { fail "--check 543"; cat "$work/check543.out"; }
run_in_pane check531 --check 531
ended check531 0 && grep -q '^Valid' "$work/check531.out" && grep -qx 'Number of balls : 3' "$work/check531.out" \
    && pass "--check 531: valid, 3 balls, exit 0" || { fail "--check 531"; cat "$work/check531.out"; }
run_in_pane check5x1 --check 5x1
ended check5x1 2 && grep -qx 'Patterns may only contain characters 0-9, !, M, O, S, T, . and +.' "$work/check5x1.out" \
    && pass "--check 5x1: the program's own refusal, exit 2" || { fail "--check 5x1"; cat "$work/check5x1.out"; }

# --- a pattern with every answer: it juggles at once -----------------------------
unset DISPLAY WAYLAND_DISPLAY
rm -f "$work"/juggle.*
open_pane 80 25 -c "$work" \
    "sh -c 'while [ ! -e juggle.go ]; do sleep 0.05; done; stty -g >juggle.before; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=juggle.raw \"$bin\" 531 --balls 3 --left 2 --start --terminal --no-sound; echo \$? >juggle.rc; stty -g >juggle.after; sleep 60'"
# everything the program writes to the terminal, for the dialogs that the
# animation's screen then covers
tm pipe-pane -t kivo -o "cat >>'$work/juggle.out'"
touch "$work/juggle.go"
juggling=0
for ((i = 0; i < 50; i++)); do
    [ "$(tm display-message -t kivo -p '#{alternate_on}')" = 1 ] && { juggling=1; break; }
    sleep 0.1
done
[ "$juggling" = 1 ] && pass "531 --balls 3 --left 2 --start: the animation starts with no key typed" \
    || { fail "531 --start: no animation"; screen; }
sleep 1
keys Escape
if ended juggle 0; then
    [ ! -e "$work/juggle.raw" ] && pass "--no-sound: no sound device opened" || fail "--no-sound: the sound device was opened"
    grep -qF "Good luck..." "$work/juggle.out" && grep -qF "KIVO-Siteswap : 531" "$work/juggle.out" \
        && grep -qF "Number of balls (3) : 3" "$work/juggle.out" && grep -qF "Balls in left hand (2) : 2" "$work/juggle.out" \
        && pass "the answers were echoed as if typed; ESC ended it with the farewell" \
        || { fail "the scripted dialogs"; cat -A "$work/juggle.out" | head -40; }
fi

# the same with sound: the device is opened and gets the throws' tones
rm -f "$work/sound.rc" "$work/sound.raw"
open_pane 80 25 -c "$work" "sh -c 'SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw \"$bin\" 3 -b 3 -l 2 -s -t; echo \$? >sound.rc; sleep 60'"
sleep 2
keys Escape
wait_file "$work/sound.rc" && [ -s "$work/sound.raw" ] && pass "without --no-sound the sound device plays the tones" \
    || fail "without --no-sound: no sound written"

# --start alone takes the dialogs' proposals and juggles at once; answers that
# bring the warning stop at the key wait, so that it is read
alternate_within() {  # alternate_within TENTHS: the pane's alternate screen comes on within that time
    local i
    for ((i = 0; i < $1; i++)); do
        [ "$(tm display-message -t kivo -p '#{alternate_on}')" = 1 ] && return 0
        sleep 0.1
    done
    return 1
}
open_pane 80 25 -c "$work" "sh -c '\"$bin\" --terminal 531 --start -n; sleep 60'"
alternate_within 50 && pass "--terminal 531 --start: the proposals taken, the animation at once" \
    || { fail "--terminal 531 --start: no animation"; screen; }
keys Escape
open_pane 80 25 -c "$work" "sh -c '\"$bin\" --terminal 531 -b 4 -s -n; sleep 60'"
if wait_for "Press any key to display the pattern..." && ! alternate_within 10 \
    && screen | grep -qF "This pattern does not look right, but who cares... :)"; then
    keys Enter
    alternate_within 50 && pass "531 -b 4 -s: the warning waits for a key, then the animation" \
        || { fail "531 -b 4 -s: no animation after the key"; screen; }
else
    fail "531 -b 4 -s: no wait at the warning"
    screen
fi
keys Escape

# --- --terminal on a terminal that takes no escape sequences: refused at once,
# as --window is without a display, not a blind animation behind the key wait
rm -f "$work"/dumb.*
open_pane 80 25 -c "$work" "sh -c 'stty -g >dumb.before; TERM=dumb \"$bin\" 531 -b 3 -l 2 -s --terminal -n 2>dumb.err; echo \$? >dumb.rc; stty -g >dumb.after; sleep 60'"
ended dumb 1 && grep -q '^kivo: --terminal: .*TERM=dumb' "$work/dumb.err" && ! screen | grep -q "KIVO" \
    && pass "--terminal with TERM=dumb: one line on standard error, exit 1, the terminal as it was" \
    || { fail "--terminal with TERM=dumb: exit $(cat "$work/dumb.rc" 2>/dev/null)"; cat "$work/dumb.err"; screen; }

# --- a refused pattern goes on interactively ------------------------------------
open_pane 80 25 -c "$work" "sh -c '\"$bin\" 5x1 --balls 3 --start; echo \$? >refused.rc; sleep 60'"
rm -f "$work/refused.rc"
if wait_for "Press any key to enter a new pattern..."; then
    [ "$(screen | sed -n 17,19p)" = "$(printf '%s\n' "KIVO-Siteswap : 5x1" "" "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.")" ] \
        && pass "5x1 from the command line: echoed at the prompt, refused with the program's message" \
        || { fail "5x1: the screen"; screen; }
    keys -l k
    wait_for "KIVO-Siteswap :" && keys -l 441 && keys Enter
    wait_for "Number of balls (3) :" && pass "after the refusal the prompt and the dialogs are the user's (no scripted answer)" \
        || fail "after the refusal"
    keys C-c
fi

finish "all command-line checks passed"
