#!/usr/bin/env bash
# The terminal picture as real terminal emulators draw it, under an Xvfb
# server of this script's own: xterm with DejaVu Sans Mono and with its
# default bitmap font, rxvt-unicode, st and kitty, each at 80 x 24 and at
# 200 x 60, run 531 with the cells the program chooses. script(1) between
# the emulator and the program records the bytes sent. After a few seconds
# of juggling F12 pauses it, and a screenshot is held against the cells that
# were sent (lib/screen_cells.py): every cell sent as black has at most 2 %
# of its pixels off black (no stroke left by an earlier picture, no glyph
# reaching over, no missing-glyph box), the margins around the picture are
# sent and shown black like the picture's screen (none left in the
# terminal's own background), every lit cell shows its colours
# where they were sent (the balls' cells among them), the centre line is
# white in every pixel row of its cells, and the top line's rows are white
# where sent white and black where sent black, with at most one smoothed
# pixel row at the edge of a block (a font whose cell is an odd number of
# pixels tall ends a half block inside a pixel row). Then F12, L, F12 again: the line
# gone, its cells black. KIVO_EMULATORS limits the run to some of xterm-dejavu,
# xterm-fixed, urxvt, st and kitty. KEEP=1 keeps the work folder; KIVO_SHOTS_DIR gets
# the screenshots as PNG, the failing cells framed in magenta.
source "$(dirname "$0")/lib/common.bash"

skip_without Xvfb
need_tools xterm urxvt st kitty script xdotool xwininfo import convert python3
need_files program font
keep_screenshots png

# a screen that holds 200 x 60 cells of 8 x 19 pixels, on a display number
# of this script's own range
start_xvfb 91 96 1920x1200x24
unset WAYLAND_DISPLAY
# each emulator says what it has itself (kitty: 24-bit colour); the block
# characters need a UTF-8 locale, in the emulator and in the program
unset COLORTERM
export LC_ALL=C.UTF-8

checker="$(dirname "$0")/lib/screen_cells.py"
term_pid=

# run_in NAME COLUMNS ROWS EMULATOR...: the emulator, COLUMNS x ROWS at the
# screen's top left, running the program through script(1) into NAME.ts
run_in() {
    local name=$1 columns=$2 rows=$3
    shift 3
    rm -f "$work/$name.ts"
    # script and the program each leave their process id, for the end: a
    # program whose emulator went away goes on running in script's terminal
    cat >"$work/$name.sh" <<EOF
cd "$KIVO_SOURCE_DIR/data" || exit 1
echo \$\$ >"$work/$name.pids"
SDL_AUDIODRIVER=dummy exec script -q -f -c "echo \\\$\\\$ >>'$work/$name.pids'; exec '$bin' --terminal 531 -b 3 -l 2 -s" "$work/$name.ts"
EOF
    local geometry=${columns}x${rows}+0+0 options
    case $1 in
        xterm) options=(-geometry "$geometry" -e) ;;
        urxvt) options=(+sb -geometry "$geometry" -e) ;;
        st) options=(-g "$geometry" -e) ;;
        kitty) options=(--config NONE -o font_size=10 -o remember_window_size=no -o placement_strategy=top-left
                        -o initial_window_width="${columns}c" -o initial_window_height="${rows}c") ;;
    esac
    "$@" "${options[@]}" bash "$work/$name.sh" >"$work/$name.log" 2>&1 &
    term_pid=$!
}

# window: the emulator's top-level window, once it is shown
window() {
    local id i
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --pid "$term_pid" 2>/dev/null | head -1)
        [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# inside WINDOW: "X Y W H" of its inside (without its X border), in screen pixels
inside() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Border width/ { b = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x + b, y + b, w, h }'
}
# times_sent TEXT NAME: how often the program has sent TEXT to the picture
times_sent() {
    python3 - "$1" "$work/$2.ts" <<'PY' 2>/dev/null || echo 0
import sys
data = open(sys.argv[2], 'rb').read()
start = data.rfind(b'\x1b[?1049h')
print(-1 if start < 0 else data[start:].count(sys.argv[1].encode()))
PY
}
# wait_sent TEXT NAME MORE-THAN: TEXT sent more than MORE-THAN times, within 5 s
wait_sent() {
    local i
    for ((i = 0; i < 50; i++)); do
        [ "$(times_sent "$1" "$2")" -gt "$3" ] && return 0
        sleep 0.1
    done
    return 1
}
press() {
    xdotool windowfocus "$1" 2>/dev/null
    xdotool key --clearmodifiers "$2"
}

# look NAME SHOT COLUMNS ROWS X Y W H: the screenshot against the cells
# sent, the counts in $work/SHOT.txt, the screenshot of the window in SHOT.png
look() {
    local name=$1 shot=$2 columns=$3 rows=$4
    shift 4
    # paused, the screen stands still once the emulator has drawn all it was
    # sent (a busy machine may hold it back a while): two screenshots alike
    local i
    import -window root -depth 8 "ppm:$work/$shot.ppm" 2>/dev/null
    for ((i = 0; i < 20; i++)); do
        sleep 0.3
        import -window root -depth 8 "ppm:$work/$shot.again.ppm" 2>/dev/null
        cmp -s "$work/$shot.ppm" "$work/$shot.again.ppm" && break
        mv "$work/$shot.again.ppm" "$work/$shot.ppm"
    done
    rm -f "$work/$shot.again.ppm"
    python3 "$checker" "$work/$name.ts" "$work/$shot.ppm" "$@" "$columns" "$rows" --marks "$work/$shot.marks.ppm" \
        >"$work/$shot.txt" 2>&1
    local rc=$?
    convert "$work/$shot.marks.ppm" -crop "$3x$4+$1+$2" +repage "$work/$shot.png" 2>/dev/null
    rm -f "$work/$shot.ppm" "$work/$shot.marks.ppm"
    return $rc
}
# counted KIND FIELD SHOT: a number of the checker's last line (FIELD 1: the
# cells of KIND, 2: those that failed; for "line" 1 is its column)
counted() { tail -1 "$work/$3.txt" | awk -v k="$1" -v n="$2" '{ for (i = 1; i < NF; i++) if ($i == k) { print $(i + n); exit } }'; }

# emulator LABEL: the command of that emulator in $command
emulator() {
    case $1 in
        xterm-dejavu) command=(xterm -fa "DejaVu Sans Mono" -fs 10) ;;
        xterm-fixed) command=(xterm) ;;
        urxvt) command=(urxvt) ;;
        st) command=(st -f "DejaVu Sans Mono:pixelsize=12") ;;
        kitty) command=(kitty) ;;
    esac
}

# stop_run NAME: the emulator, script and the program ended, the window gone
stop_run() {
    local pid i
    stop_pid "$term_pid"
    term_pid=
    for pid in $(cat "$work/$1.pids" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    rm -f "$work/$1.pids"
    for ((i = 0; i < 50; i++)); do
        [ -z "$(xwininfo -root -children | awk '/^ +0x/ && $0 ~ /[0-9]+x[0-9]+\+/')" ] && break
        sleep 0.1
    done
}
current=
on_exit '[ -n "$current" ] && stop_run "$current"'
for label in ${KIVO_EMULATORS:-xterm-dejavu xterm-fixed urxvt st kitty}; do
    emulator "$label"
    for size in 80x24 200x60; do
        columns=${size%x*} rows=${size#*x}
        name=$label-$size
        current=$name
        run_in "$name" "$columns" "$rows" "${command[@]}"
        if ! win=$(window) || ! wait_sent $'\e[' "$name" 0; then
            fail "$name: no window or no picture"
            cat "$work/$name.log"
            stop_run "$name"
            continue
        fi
        read -r x y w h <<<"$(inside "$win")"
        # let it juggle, then pause
        sleep 3
        press "$win" F12
        wait_sent PAUSED "$name" 0 || fail "$name: F12 did not pause"
        sleep 0.5
        if look "$name" "$name" "$columns" "$rows" "$x" "$y" "$w" "$h" \
            && [ "$(counted balls 1 "$name")" -gt 0 ] && [ "$(counted line 2 "$name")" -gt 0 ] \
            && [ "$(counted top 2 "$name")" -gt 0 ]; then
            pass "$name: black cells and margins clean, lit cells and balls as sent, the centre and top lines whole ($(tail -1 "$work/$name.txt"))"
        else
            fail "$name: the screenshot differs from the cells sent"
            head -20 "$work/$name.txt"
        fi
        # resume, the centre line off, pause again: its cells black, no trace left
        press "$win" F12
        sleep 0.5
        press "$win" l
        sleep 1
        press "$win" F12
        wait_sent PAUSED "$name" 1 || fail "$name: F12 did not pause again"
        sleep 0.5
        if look "$name" "$name-noline" "$columns" "$rows" "$x" "$y" "$w" "$h" \
            && [ "$(counted line 1 "$name-noline")" = - ]; then
            pass "$name: L takes the centre line away without a trace ($(tail -1 "$work/$name-noline.txt"))"
        else
            fail "$name: after L"
            head -20 "$work/$name-noline.txt"
        fi
        # F12 first: while paused, ESC waits for the resume like any key
        press "$win" F12
        press "$win" Escape
        for ((i = 0; i < 30; i++)); do kill -0 "$term_pid" 2>/dev/null || break; sleep 0.1; done
        stop_run "$name"
    done
done

finish
