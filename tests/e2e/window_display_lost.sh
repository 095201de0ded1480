#!/usr/bin/env bash
# The X server goes away while 531 animates in its window (the server
# killed, as when an SSH forwarding drops): the program ends with exit code
# 1 and one line on standard error saying that the display was lost, and the
# terminal it was started in has its settings back (echo, canonical mode).
# A window destroyed by another client ends nothing: the program goes on.
source "$(dirname "$0")/lib/common.bash"

skip_without Xvfb
need_tools tmux xwininfo
need_files program font

start_xvfb
use_tmux

# A server that drops a connection while setting it up (as one resetting when
# its last client leaves does) is tried again: the window opens, the
# animation does not go to the terminal by chance. A proxy on a display of its
# own drops the first connection and passes the others on to the server.
cat >"$work/dropping_proxy.py" <<'EOF'
import socket, sys, threading
server_path, chosen_file = sys.argv[1], sys.argv[2]
# the first display from :150 whose socket name is free: a bind is the one
# look that another run cannot take from under us
for number in range(150, 200):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind(f"/tmp/.X11-unix/X{number}")
        break
    except OSError:
        listener.close()
else:
    sys.exit("no free display from :150 to :199")
listener.listen(16)
with open(chosen_file + ".new", "w") as chosen:
    chosen.write(f"{number}\n")
import os
os.rename(chosen_file + ".new", chosen_file)
def copy(source, dest):
    try:
        while data := source.recv(65536):
            dest.sendall(data)
    except OSError:
        pass
    for end in (source, dest):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
first = True
while True:
    client, _ = listener.accept()
    if first:
        first = False
        client.recv(12)  # the start of the client's setup request
        client.close()
        print("dropped", flush=True)
        continue
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(server_path)
    threading.Thread(target=copy, args=(client, server), daemon=True).start()
    threading.Thread(target=copy, args=(server, client), daemon=True).start()
EOF
if command -v python3 >/dev/null; then
    python3 "$work/dropping_proxy.py" "/tmp/.X11-unix/X${DISPLAY#:}" "$work/proxy.display" >"$work/proxy.log" 2>&1 &
    proxy_pid=$!
    for ((i = 0; i < 100; i++)); do
        [ -s "$work/proxy.display" ] && break
        sleep 0.1
    done
    proxy_display=$(cat "$work/proxy.display" 2>/dev/null)
    on_exit 'stop_pid "$proxy_pid"; [ -n "$proxy_display" ] && rm -f "/tmp/.X11-unix/X$proxy_display"'
    program_script dropped
    open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$proxy_display TERM=xterm-256color bash $work/dropped.sh"
    start_pattern 531 || fail "the dialogs of 531 over the dropping display"
    for ((i = 0; i < 100; i++)); do
        [ -n "$(window_id)" ] && break
        sleep 0.1
    done
    grep -qx dropped "$work/proxy.log" || fail "the proxy dropped no connection: $(head -c 300 "$work/proxy.log"; head -c 300 "$work/dropped.err")"
    [ -n "$(window_id)" ] && pass "a connection dropped while set up: tried again, the window opens" \
        || { fail "a connection dropped while set up: no window"; screen | tail -4; }
    keys Escape
    wait_file "$work/dropped.after" 10
    tm kill-session -t kivo
fi

# the window destroyed by another client: the program's requests about it
# fail, which ends nothing; ESC in the terminal still gives the farewell
if command -v xdotool >/dev/null; then
    program_script gone
    open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/gone.sh"
    start_pattern 531 || fail "the dialogs of 531 before the window goes"
    wait_window "" 30
    win=$(window_id)
    if [ -n "$win" ]; then
        sleep 0.5
        xdotool windowclose "$win"
        sleep 1
        keys Escape
        wait_for "Thank's for using KIVO." 5 && pass "window destroyed from outside: ESC in the terminal gives the farewell" \
            || fail "window destroyed from outside: no farewell ($(head -c 200 "$work/gone.err"))"
        wait_file "$work/gone.after" 5
        [ "$(cat "$work/gone.rc" 2>/dev/null)" = 0 ] && pass "and exit code 0" \
            || fail "window destroyed from outside: exit code $(cat "$work/gone.rc" 2>/dev/null)"
    else
        fail "no window to destroy"
        screen | tail -8
        head -c 400 "$work/gone.err" 2>/dev/null
    fi
    tm kill-session -t kivo
fi

program_script lost
open_pane 80 25 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$DISPLAY TERM=xterm-256color bash $work/lost.sh"
start_pattern 531 || { fail "the dialogs of 531"; exit 1; }
wait_window "" 30
[ -n "$(window_id)" ] || { fail "no window"; screen | tail -8; head -c 400 "$work/lost.err"; exit 1; }
sleep 0.5
stop_pid "$xvfb_pid"
xvfb_pid=
wait_file "$work/lost.after" 10 || fail "the program did not end when the display went"
[ "$(cat "$work/lost.rc" 2>/dev/null)" = 1 ] && pass "display lost: exit code 1" \
    || fail "display lost: exit code $(cat "$work/lost.rc" 2>/dev/null)"
[ "$(wc -l <"$work/lost.err")" = 1 ] && grep -qx "kivo: the connection to the display was lost" "$work/lost.err" \
    && pass "one line on standard error says the display was lost" || fail "standard error: $(head -c 300 "$work/lost.err")"
cmp -s "$work/lost.before" "$work/lost.after" && pass "the terminal's settings as before" \
    || fail "the terminal's settings differ: $(cat "$work/lost.before") / $(cat "$work/lost.after")"

finish
