#!/usr/bin/env bash
# The throw tones through SDL's disk audio driver: the samples written are
# read back and measured. First kivo_window_probe's own tones (1000 Hz, 800
# Hz, then 200 Hz and 1800 Hz asked for at once), then the real program with
# 531 (1000 Hz for a 5, 800 Hz for a 3, 200 Hz for a 1) and with S, which
# silences them. Where no sound driver works the audio is silent, no error.
source "$(dirname "$0")/lib/common.bash"

need_files probe
use_tmux

# bursts FILE: one line a burst, "START_MS LENGTH_MS HZ PEAK", then the loudest
# sample outside them as "outside LEVEL"
bursts() {
    "$probe" bursts "$1" 48000 | awk '
        /^burst/ { print $3, $6, $8, $11 }
        /loudest outside/ { print "outside", $NF }'
}

# --- the probe's tones -------------------------------------------------------------
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/probe.raw" "$probe" tones >"$work/probe.out" 2>"$work/probe.err"
[ "$(cat "$work/probe.out")" = ok ] || fail "the probe could not open the disk audio: $(cat "$work/probe.out")"
bursts "$work/probe.raw" >"$work/probe.txt"
cat "$work/probe.txt"
awk '
    $1 == "outside" { if ($2 > 0.0001) bad = bad " noise " $2; next }
    { n++; start[n] = $1; len[n] = $2; hz[n] = $3; peak[n] = $4 }
    END {
        if (n != 3) { print "bursts: " n; exit 1 }
        # 1000 Hz and 800 Hz, 10 ms each (the soft edges take 0.4 ms), about
        # 200 ms apart: the probe sleeps between them, so a busy machine moves
        # the second a little, either way
        if (hz[1] < 990 || hz[1] > 1010 || len[1] < 9.3 || len[1] > 10.1) bad = bad " first"
        if (hz[2] < 792 || hz[2] > 808 || len[2] < 9.3 || len[2] > 10.1) bad = bad " second"
        gap = start[2] - start[1]
        if (gap < 180 || gap > 225) bad = bad " gap " gap
        # two tones asked for at once: one after the other, 20 ms together
        if (len[3] < 19.3 || len[3] > 20.1) bad = bad " pair " len[3]
        for (i = 1; i <= n; i++) if (peak[i] < 0.18 || peak[i] > 0.22) bad = bad " level " peak[i]
        if (bad != "") { print bad; exit 1 }
    }' "$work/probe.txt" && pass "1000 Hz and 800 Hz for 10 ms each, a pair back to back, silence between" \
    || fail "the probe's tones"

SDL_AUDIODRIVER=no-such-driver "$probe" tones >"$work/none.out" 2>"$work/none.err"
rc=$?
if [ "$rc" = 3 ] && [ "$(cat "$work/none.out")" = "no audio" ] && [ ! -s "$work/none.err" ]; then
    pass "an unusable driver gives silence, quietly"
else
    fail "unusable driver: rc $rc, '$(cat "$work/none.out")', stderr '$(head -c 200 "$work/none.err")'"
fi

# --- the real program -------------------------------------------------------------
command -v tmux >/dev/null 2>&1 || { echo "tmux is missing: the program's tones are not checked"; exit $((failures > 0)); }
need_files program font

run_program() {  # run_program NAME PATTERN SECONDS [KEYS...]: the samples in NAME.raw
    local name=$1 pattern=$2 seconds=$3
    shift 3
    program_script "$name"
    open_pane 80 25 "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=xterm-256color bash $work/$name.sh"
    start_pattern "$pattern" || return 1
    for key in "$@"; do
        sleep 0.5
        keys -l "$key"
    done
    sleep "$seconds"
    keys Escape
    wait_for "Thank's for using KIVO." || return 1
    wait_file "$work/$name.rc" 5
    tm kill-session -t kivo
    [ "$(cat "$work/$name.rc")" = 0 ] || { echo "exit code $(cat "$work/$name.rc")"; return 1; }
}

if run_program juggle 531 4; then
    bursts "$work/juggle.raw" >"$work/juggle.txt"
    head -8 "$work/juggle.txt"
    # the throws go 5, 3, 1, 5, 3, 1, ...: 1000, 800, 200 Hz, a beat apart
    awk '
        $1 == "outside" { if ($2 > 0.0001) bad = bad " noise " $2; next }
        { n++; start[n] = $1; len[n] = $2; hz[n] = $3 }
        END {
            split("1000 800 200", want, " ")
            if (n < 6) bad = bad " only " n " bursts"
            for (i = 1; i <= n; i++) {
                w = want[(i - 1) % 3 + 1]
                if (hz[i] < w * 0.98 || hz[i] > w * 1.02) bad = bad " burst " i " at " hz[i] " Hz"
                if (len[i] < 9.0 || len[i] > 14) bad = bad " burst " i " lasts " len[i] " ms"
                if (i > 1) {
                    beat = start[i] - start[i - 1]
                    if (i == 2) first = beat
                    if (beat < first * 0.8 || beat > first * 1.25) bad = bad " beat " beat
                    sum += beat
                }
            }
            if (bad != "") { print bad; exit 1 }
            printf "%d throws heard, beats %.1f ms apart on average\n", n, sum / (n - 1)
        }' "$work/juggle.txt" && pass "531: 1000, 800 and 200 Hz in turn, one 10 ms burst each, silence between" \
        || fail "531: the tones"
    [ -s "$work/juggle.err" ] && fail "531: the program wrote to standard error: $(head -c 200 "$work/juggle.err")"
else
    fail "531: the run"
fi

# S right after the start: no throw sounds
if run_program silent 531 2 s; then
    bursts "$work/silent.raw" >"$work/silent.txt"
    n=$(grep -vc '^outside' "$work/silent.txt")
    # the first throw comes after the half second before S
    [ "$n" -le 2 ] && pass "S silences the throws ($n before it)" || fail "S: $n bursts"
else
    fail "S: the run"
fi

finish
