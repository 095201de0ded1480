# The set-up the end-to-end scripts share. Each script sources it first:
#     source "$(dirname "$0")/lib/common.bash"
# It gives the places of the program, the probe and the font, a work folder
# removed at the end (KEEP=1 keeps it), one exit trap that runs every clean-up
# registered with on_exit, the ok/FAIL counters and the closing summary, a
# tmux server of the script's own with helpers to read and type into its pane,
# and an Xvfb server (with openbox where installed) for the window scripts.
# Nothing here exits or checks anything until a script asks for it, so each
# script decides the order of its own skips and checks.
set -u

bin=${KIVO_BINARY_DIR:-}/kivo-bin
probe=${KIVO_BINARY_DIR:-}/tests/kivo_window_probe
font=${KIVO_SOURCE_DIR:-}/data/font.dat

# --- tools and files ------------------------------------------------------------
# skip_without TOOL...: the script is skipped (exit 77) where one is missing
skip_without() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing"; exit 77; }
    done
}
# need_tools TOOL...: the run fails where one is missing
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing"; exit 1; }
    done
}
# need_files program|probe|font...: each is in its place, or the run fails
need_files() {
    : "${KIVO_SOURCE_DIR:?}" "${KIVO_BINARY_DIR:?}"
    local what
    for what in "$@"; do
        case $what in
            program) [ -x "$bin" ] || { echo "no program at $bin"; exit 1; } ;;
            probe) [ -x "$probe" ] || { echo "no probe at $probe"; exit 1; } ;;
            font) [ -f "$font" ] || { echo "no font at $font"; exit 1; } ;;
            *) echo "need_files: no such file kind: $what"; exit 1 ;;
        esac
    done
}

# --- the work folder and the clean-ups --------------------------------------------
work=$(mktemp -d)
# the pattern history of the runs goes to the work folder, never the user's
export XDG_STATE_HOME=$work/state
cleanups=()
# on_exit COMMAND: evaluated when the script ends, the latest registered first,
# so what was started last is stopped first and the work folder goes last
on_exit() { cleanups+=("$1"); }
run_cleanups() {
    local i
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
        eval "${cleanups[i]}"
    done
}
trap run_cleanups EXIT
on_exit '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"'

# stop_pid PID: a background process of this script ended and reaped
stop_pid() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

# wait_file FILE [SECONDS]: FILE has something in it within SECONDS (10)
wait_file() {
    local i limit=$((${2:-10} * 10))
    for ((i = 0; i < limit; i++)); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# --- counting the checks ----------------------------------------------------------
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# finish [MESSAGE]: exit 1 with the count where a check failed, else MESSAGE
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
    [ "$#" -eq 0 ] || echo "$*"
    exit 0
}

# --- tmux ---------------------------------------------------------------------
# use_tmux [-u]: tm runs tmux (-u: UTF-8 whatever the locale says) on a server
# of this script's own, ended at the end. $work/tmux.conf keeps a pane whose
# command has ended, so its last screen can still be read, and shows no
# status line. The server also outlives its last session: one that quits when
# a session is killed can still be on its way out when the next session is
# asked for, and that request then fails.
tmux_flags=()
sock=
use_tmux() {
    tmux_flags=("$@")
    local name=${0##*/}
    sock=kivo-${name%.sh}-$$
    printf 'set -s exit-empty off\nset -g remain-on-exit on\nset -g status off\n' >"$work/tmux.conf"
    on_exit 'tm kill-server >/dev/null 2>&1; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"'
}
tm() { tmux ${tmux_flags[@]+"${tmux_flags[@]}"} -L "$sock" "$@"; }

# open_pane COLUMNS ROWS [NEW-SESSION OPTIONS] COMMAND: a fresh session
# "kivo" of that size running COMMAND, in place of any earlier one
open_pane() {
    local columns=$1 rows=$2
    shift 2
    tm kill-session -t kivo >/dev/null 2>&1
    tm -f "$work/tmux.conf" new-session -d -s kivo -x "$columns" -y "$rows" "$@"
}
screen() { tm capture-pane -t kivo -p; }
keys() { tm send-keys -t kivo "$@"; }
# wait_for TEXT [SECONDS]: the pane shows TEXT within SECONDS (10); else the
# pane is printed for the log
wait_for() {
    local i limit=$((${2:-10} * 10))
    for ((i = 0; i < limit; i++)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "--- pane while waiting for \"$1\":"
    screen
    return 1
}
# settle: the pane has stopped changing (what was sent has been handled), or
# five seconds have passed
settle() {
    local last now i
    last=$(screen)
    for ((i = 0; i < 50; i++)); do
        sleep 0.1
        now=$(screen)
        [ "$now" = "$last" ] && return 0
        last=$now
    done
}
# prompt_rows: the last pattern prompt's row in $first and the row below it
# in $second, wherever the screen has put it
prompt_rows() {
    local row
    row=$(screen | grep -n "^KIVO-Siteswap :" | tail -1 | cut -d: -f1)
    first=$(screen | sed -n "${row}p")
    second=$(screen | sed -n "$((row + 1))p")
}
# start_pattern PATTERN: from the pattern prompt through the dialogs, with the
# default ball counts, to the animation
start_pattern() {
    wait_for "KIVO-Siteswap :" || return 1
    keys -l "$1"
    keys Enter
    wait_for "Number of balls (" || return 1
    keys Enter
    wait_for "Balls in left hand (" || return 1
    keys Enter
    wait_for "Press any key to display the pattern..." || return 1
    keys -l x
}

# program_script NAME: $work/NAME.sh, for a pane: the program run from the
# data folder, where its font.dat is, its sound written to NAME.raw by SDL's
# disk driver and its standard error to NAME.err; NAME.before and NAME.after
# take the terminal's settings around it, NAME.rc its exit code. The pane
# then stays a minute as the program left it.
program_script() {
    local name=$work/$1
    rm -f "$name.rc" "$name.before" "$name.after"
    cat >"$name.sh" <<EOF
stty -g >"$name.before"
cd "$KIVO_SOURCE_DIR/data" || exit 1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$name.raw" "$bin" 2>"$name.err"
echo \$? >"$name.rc"
stty -g >"$name.after"
sleep 60
EOF
}

# --- the X server -------------------------------------------------------------
xvfb_pid=
wm_pid=
# start_xvfb [FIRST LAST [SCREEN]]: an Xvfb server of SCREEN (1280x1024x24)
# on the first free display from :FIRST to :LAST (:97 to :140), DISPLAY set
# to it, stopped at the end; the run fails where none starts
start_xvfb() {
    on_exit 'stop_pid "$xvfb_pid"'
    local n i
    for n in $(seq "${1:-97}" "${2:-140}"); do
        [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
        Xvfb :$n -screen 0 "${3:-1280x1024x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for ((i = 0; i < 50; i++)); do
            # the server that answers is ours: another run may have taken the
            # number between the look at the lock and the start
            if DISPLAY=:$n xwininfo -root >/dev/null 2>&1 \
                && [ "$(tr -d ' ' </tmp/.X$n-lock 2>/dev/null)" = "$xvfb_pid" ]; then
                export DISPLAY=:$n
                return 0
            fi
            kill -0 $xvfb_pid 2>/dev/null || break
            sleep 0.1
        done
        stop_pid "$xvfb_pid"
        xvfb_pid=
    done
    echo "Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
}
# start_openbox: openbox on the display where it is installed (else it returns
# 1), given a second to take over, stopped at the end
start_openbox() {
    command -v openbox >/dev/null 2>&1 || return 1
    openbox >"$work/openbox.log" 2>&1 &
    # shellcheck disable=SC2034  # read by the scripts and by the clean-up
    wm_pid=$!
    on_exit 'stop_pid "$wm_pid"'
    sleep 1
}
# keep_screenshots EXT: at the end the $work/*.EXT files are copied to
# KIVO_SHOTS_DIR where that is set, for a look
keep_screenshots() { on_exit "copy_screenshots $1"; }
copy_screenshots() {
    [ -n "${KIVO_SHOTS_DIR:-}" ] && mkdir -p "$KIVO_SHOTS_DIR" && cp "$work"/*."$1" "$KIVO_SHOTS_DIR"/ 2>/dev/null
}

window_id() { xwininfo -root -tree | awk '/"KIVO v1.0"/ { print $1; exit }'; }
# wait_window [STATE [SECONDS]]: a KIVO window is there (in the map STATE, such
# as IsViewable or IsUnMapped, when one is named) within SECONDS (10): its id
# in $win, its place, size and state in $x $y $w $h $state
wait_window() {
    local want=${1:-} i limit=$((${2:-10} * 10))
    for ((i = 0; i < limit; i++)); do
        win=$(window_id)
        if [ -n "$win" ]; then
            read -r x y w h state <<<"$(geometry "$win")"
            if [ -z "$want" ] || [ "$state" = "$want" ]; then return 0; fi
        fi
        sleep 0.1
    done
    return 1
}
# window_keys KEY...: typed into the KIVO window $win
window_keys() {
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    xdotool key --delay 60 "$@"
}
# count KEY TEXT: the word after KEY in TEXT (the probe's "name value" lists)
count() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<<"$2"; }
# geometry WINDOW: "X Y W H STATE" of the window, in screen pixels
geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /Map State/ { s = $NF }
        END { print x, y, w, h, s }'
}
