#!/usr/bin/env bash
# Start-up in a real terminal (tmux): font.dat missing, a folder, a FIFO, empty,
# 63,999 bytes (both refused with their message at the top of a cleared
# screen, exit code 0), 64,000 and 65,536 bytes (the help screen and the
# prompt; an empty line then says farewell with exit code 0), and a file that
# cannot be read (one line on standard error naming it, exit code 1), and a
# closed standard input (the farewell, exit code 0). Every run leaves the
# terminal's settings as they were.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux
need_files program font
export LC_ALL=C.UTF-8
use_tmux -u

# start DIR [REDIRECTION]: the program in DIR, in a pane of 80 x 25 that
# holds some text already (the program's clearing must remove it)
start() {
    local dir=$1 redirection=${2:-}
    rm -f "$dir/rc" "$dir/before" "$dir/after" "$dir/err"
    open_pane 80 25 -c "$dir" \
        "sh -c 'echo some earlier text; stty -g >before; \"$bin\" $redirection 2>err; echo \"exit=\$?\" >rc; stty -g >after; sleep 60'"
}

# finished DIR CODE WHAT: the run ended with CODE, the terminal as before
finished() {
    local dir=$1 code=$2 what=$3
    if ! wait_file "$dir/rc"; then
        fail "$what: the program did not end"
        screen
        return 1
    fi
    [ "$(cat "$dir/rc")" = "exit=$code" ] || fail "$what: $(cat "$dir/rc"), not exit=$code"
    wait_file "$dir/after" && cmp -s "$dir/before" "$dir/after" || fail "$what: the terminal settings changed"
}

# a font that is refused: its message alone at the top, exit code 0
refused() {
    local name=$1 message=$2
    local dir=$work/$name
    start "$dir"
    finished "$dir" 0 "$name" || return
    local top rest
    top=$(screen | sed -n 1p)
    rest=$(screen | sed -n '2,$p' | tr -d '[:space:]')
    if [ "$top" = "$message" ] && [ -z "$rest" ]; then
        pass "$name: \"$message\" alone at the top, exit code 0"
    else
        fail "$name: the screen is not the message alone"
        screen
    fi
    [ -s "$dir/err" ] && fail "$name: something on standard error: $(head -c 200 "$dir/err")"
}

# a font that is taken: the help screen, the prompt, and the empty-line farewell
accepted() {
    local name=$1
    local dir=$work/$name
    start "$dir"
    wait_for "KIVO-Siteswap :" || { fail "$name: no prompt"; return; }
    local rows
    rows=$(screen)
    [ "$(sed -n 1p <<<"$rows")" = "KIVO v1.0" ] || fail "$name: no title line at the top"
    [ "$(sed -n 3p <<<"$rows")" = "Keys during simulation             KIVO Siteswap language" ] || fail "$name: help line 3"
    [ "$(sed -n 15p <<<"$rows")" = "[ESC] Quit the program" ] || fail "$name: help line 15"
    [ "$(sed -n 17p <<<"$rows")" = "KIVO-Siteswap :" ] || fail "$name: the prompt is not line 17"
    grep -q "some earlier text" <<<"$rows" && fail "$name: the screen was not cleared"
    keys Enter
    finished "$dir" 0 "$name" || return
    rows=$(screen)
    local want
    want=$(printf '%s\n' "KIVO-Siteswap :" "" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck...")
    if [ "$(sed -n 17,22p <<<"$rows")" = "$want" ]; then
        pass "$name: help screen and prompt; an empty line says farewell below it, exit code 0"
    else
        fail "$name: the farewell is not below the prompt"
        screen
    fi
}

mkdir -p "$work"/{missing,folder,fifo,empty,short,exact,long,unreadable,closed}
mkdir "$work/folder/font.dat"
mkfifo "$work/fifo/font.dat"
: >"$work/empty/font.dat"
head -c 63999 "$font" >"$work/short/font.dat"
head -c 64000 "$font" >"$work/exact/font.dat"
{ head -c 64000 "$font"; head -c 1536 /dev/zero; } >"$work/long/font.dat"
[ "$(stat -c %s "$work/long/font.dat")" = 65536 ] || fail "could not make the 65,536-byte font"

refused missing "The file font.dat was not found."
refused folder "The file font.dat was not found."
# a FIFO (or any file that cannot be read at once) is never waited for
refused fifo "The file font.dat was not found."
refused empty "The file font.dat has to have the size 64 K and it doesn't."
refused short "The file font.dat has to have the size 64 K and it doesn't."
accepted exact
accepted long

# a file that opens but fails to read: the memory of the process itself,
# whose first page is not mapped
if ln -s /proc/self/mem "$work/unreadable/font.dat" && ! head -c 1 /proc/self/mem >/dev/null 2>&1; then
    dir=$work/unreadable
    start "$dir"
    if finished "$dir" 1 "read error"; then
        if [ "$(wc -l <"$dir/err")" = 1 ] && grep -q "font.dat" "$dir/err"; then
            pass "read error: one line on standard error naming font.dat ($(cat "$dir/err")), exit code 1"
        else
            fail "read error: standard error holds: $(head -c 300 "$dir/err")"
        fi
    fi
else
    echo "skipped: no unreadable file to be had here"
fi

# standard input closed, the terminal on standard output: a closed input is
# an ended one (none of the program's own pipes or files takes its place)
cp "$font" "$work/closed/font.dat"
start "$work/closed" "<&-"
if finished "$work/closed" 0 "closed input"; then
    want=$(printf '%s\n' "KIVO-Siteswap :" "" "Thank's for using KIVO." "Hope you found some nice patterns!" "" "Good luck...")
    [ "$(screen | sed -n 17,22p)" = "$want" ] && pass "closed input: the farewell as after an empty line, exit code 0" \
        || { fail "closed input: no farewell"; screen; }
fi

finish "all start-up checks passed"
