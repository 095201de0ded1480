#!/usr/bin/env bash
# The animation drawn in the terminal itself when no display is available:
# the real program in tmux with no X or Wayland display. The pane is read back
# with its colours; the picture's place, its movement, the live keys, a resize,
# SPACE back to the help screen, ESC to the farewell (also right after a
# flood of pasted keys), and the terminal's
# settings before and after are checked. KEEP=1 keeps the captures.
source "$(dirname "$0")/lib/common.bash"

skip_without tmux perl
need_files program font
use_tmux

# --- reading the pane -------------------------------------------------------
# cells.pl FILE COMMAND ARGS: the pane as half-block cells. A cell's upper and
# lower colour are its foreground and background under "▀", its background
# twice otherwise. Colours read "r,g,b" (24-bit), "xN" (256 colours) or "-".
cat >"$work/cells.pl" <<'PERL'
use strict;
use warnings;
binmode STDOUT, ':utf8';
my ($file, $cmd, @args) = @ARGV;
open my $in, '<:encoding(UTF-8)', $file or die "$file: $!";
my @grid;
while (my $line = <$in>) {
    chomp $line;
    my ($fg, $bg) = ('-', '-');
    my @cells;
    while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
            my @n = split /;/, ($1 eq '' ? '0' : $1);
            while (@n) {
                my $p = shift @n;
                if ($p == 0) { ($fg, $bg) = ('-', '-') }
                elsif ($p == 39) { $fg = '-' }
                elsif ($p == 49) { $bg = '-' }
                elsif (($p == 38 || $p == 48) && @n) {
                    my $kind = shift @n;
                    my $value = $kind == 2 ? join(',', splice(@n, 0, 3)) : 'x' . shift(@n);
                    if ($p == 38) { $fg = $value } else { $bg = $value }
                }
            }
        } elsif ($line =~ s/^\e\[[0-9;?]*[A-Za-z]//) {
        } else {
            my $ch = substr($line, 0, 1, '');
            push @cells, $ch eq "\x{2580}" ? [$ch, $fg, $bg] : [$ch, $bg, $bg];
        }
    }
    push @grid, \@cells;
}
sub half {  # colour of (column, row, 0 upper / 1 lower)
    my ($c, $r, $h) = @_;
    my $cell = $grid[$r] && $grid[$r][$c];
    return $cell ? $cell->[1 + $h] : '-';
}
sub dark { my $c = shift; return $c eq '-' || $c eq '0,0,0' || $c eq 'x16' || $c eq 'x0' }
my ($c0, $c1, $r0, $r1) = @args;
if ($cmd eq 'count') {  # count C0 C1 R0 R1 COLOUR [upper|lower]: halves of that colour
    my ($colour, $which) = @args[4, 5];
    my $n = 0;
    for my $r ($r0 .. $r1) { for my $c ($c0 .. $c1) { for my $h (0, 1) {
        next if defined $which && ($which eq 'upper' ? $h != 0 : $h != 1);
        $n++ if half($c, $r, $h) eq $colour;
    } } }
    print "$n\n";
} elsif ($cmd eq 'lit') {  # lit C0 C1 R0 R1 [except COLOUR]: halves that are not black
    my $except = $args[4] // '';
    my $n = 0;
    for my $r ($r0 .. $r1) { for my $c ($c0 .. $c1) { for my $h (0, 1) {
        my $colour = half($c, $r, $h);
        $n++ unless dark($colour) || $colour eq $except;
    } } }
    print "$n\n";
} elsif ($cmd eq 'region') {  # region C0 C1 R0 R1: the colours, for comparing two captures
    for my $r ($r0 .. $r1) { print join(' ', map { half($_, $r, 0) . '/' . half($_, $r, 1) } $c0 .. $c1), "\n" }
} elsif ($cmd eq 'rgbcells') {  # cells anywhere with a colour of their own
    my $n = 0;
    for my $row (@grid) { for my $cell (@$row) { $n++ unless $cell->[1] eq '-' && $cell->[2] eq '-' } }
    print "$n\n";
} else {
    die "unknown command $cmd";
}
PERL
cells() { perl "$work/cells.pl" "$@"; }

capture() {  # capture FILE: the pane with its colours
    tm capture-pane -t kivo -e -p -N >"$1"
}
wait_picture() {  # wait_picture ROW C0 C1 MIN: the top line is drawn in ROW
    for ((i = 0; i < 100; i++)); do
        capture "$work/wait"
        [ "$(cells "$work/wait" count "$2" "$3" "$1" "$1" 255,255,255)" -ge "$4" ] && return 0
        sleep 0.1
    done
    return 1
}

flag() { tm display-message -p -t kivo "#{$1}"; }  # alternate_on, cursor_flag
pane_stty() { stty -g -F "$(flag pane_tty)"; }
screen_is() {  # screen_is alternate|main: the pane's screen and its cursor
    if [ "$1" = alternate ]; then
        [ "$(flag alternate_on)" = 1 ] && [ "$(flag cursor_flag)" = 0 ]
    else
        [ "$(flag alternate_on)" = 0 ] && [ "$(flag cursor_flag)" = 1 ]
    fi
}

# --- the run ----------------------------------------------------------------
# The program runs as a job of a shell with job control, as from a login
# shell, so that a stop really stops it; the shell brings it back to the
# foreground when the test says so.
cat >"$work/run.sh" <<EOF
# the checks read half-block cells; the quadrants have a section of their own
export KIVO_CELLS=\${CELLS-halves}
stty -g >"$work/before"
cd "$KIVO_SOURCE_DIR/data" || exit 1
set -m
bash -c 'echo \$\$ >"$work/pid"; exec "$bin"'
rc=\$?
while [ "\$rc" = 148 ]; do
    stty -g >"$work/stopped"
    while [ ! -e "$work/go-on" ]; do sleep 0.1; done
    rm -f "$work/go-on" "$work/stopped"
    fg >/dev/null
    rc=\$?
done
echo \$rc >"$work/rc"
stty -g >"$work/after"
# keep the pane, and the farewell on it, until the test is done
exec sleep 120
EOF

clean_env="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
open_pane 80 24 "$clean_env TERM=xterm-256color COLORTERM=truecolor bash $work/run.sh"

start_pattern 531 || { fail "the dialogs of 531"; exit 1; }

# 80 x 24: a picture of 64 x 24 cells at columns 8-71 (64 x 48 samples of 5 x 4.17
# pixels). Row 20, the top line, is the lower half of cell row 2.
if wait_picture 2 8 71 56; then pass "the top line is in cell row 2"; else fail "no top line in cell row 2"; fi
screen_is alternate && pass "the alternate screen with a hidden cursor" || fail "not on the alternate screen"
capture "$work/a"
white=255,255,255
[ "$(cells "$work/a" count 8 71 2 2 $white lower)" -ge 56 ] || fail "top line: too few white cells"
[ "$(cells "$work/a" lit 0 7 0 23)" -eq 0 ] && [ "$(cells "$work/a" lit 72 79 0 23)" -eq 0 ] \
    && pass "the picture is centred with blank margins" || fail "something drawn in the margins"
# too small to read the ticker's glyphs: "531" stands as text from the picture's left
screen | head -1 | grep -q '^        531 *$' && pass "the ticker stands as text at the top left" \
    || fail "the top row reads '$(screen | head -1)'"
[ "$(cells "$work/a" lit 18 71 0 1)" -eq 0 ] || fail "something right of the ticker in rows 0-1"

# the balls move
[ "$(cells "$work/a" lit 8 71 3 21)" -gt 0 ] || fail "no ball in the picture"
sleep 0.4
capture "$work/b"
if [ "$(cells "$work/a" region 8 71 3 21)" != "$(cells "$work/b" region 8 71 3 21)" ]; then
    pass "the balls move between two captures"
else
    fail "the picture stood still"
fi

# P: the balls become white dots (the legend icons in rows 22-23 stay sprites)
[ "$(cells "$work/b" lit 8 71 3 21 $white)" -gt 0 ] || fail "the sprites show no colour"
keys -l p
sleep 0.5
capture "$work/dots"
if [ "$(cells "$work/dots" lit 8 71 3 21 $white)" -eq 0 ] && [ "$(cells "$work/dots" count 8 71 3 21 $white)" -gt 0 ]; then
    pass "P draws the balls as white dots"
else
    fail "P: balls are not white dots"
fi
[ "$(cells "$work/dots" lit 8 71 22 23 $white)" -gt 0 ] || fail "P: the legend icons lost their colours"
keys -l p
sleep 0.5
capture "$work/balls"
[ "$(cells "$work/balls" lit 8 71 3 21 $white)" -gt 0 ] && pass "P again brings the sprites back" \
    || fail "P again: no sprite colours"

# L: the centre line (on at the start) at pixel column 165 is picture column 33,
# terminal column 41
capture "$work/line"
on=$(cells "$work/line" count 41 41 3 21 $white)
keys -l l
sleep 0.5
capture "$work/noline"
off=$(cells "$work/noline" count 41 41 3 21 $white)
keys -l l
sleep 0.5
capture "$work/lineagain"
again=$(cells "$work/lineagain" count 41 41 3 21 $white)
if [ "$on" -ge 26 ] && [ "$off" -le 8 ] && [ "$again" -ge 26 ]; then
    pass "L hides and shows the centre line ($on, $off, $again of 38 halves white)"
else
    fail "L: centre line $on, $off, $again of 38 halves"
fi

# digits: 1, 2 and 3 hide all three balls and their icons (the icons of
# pixel columns 0-32 are cells 8-14); 1 brings ball 1 back
keys -l 123
sleep 0.5
capture "$work/hidden"
if [ "$(cells "$work/hidden" lit 8 71 3 23 $white)" -eq 0 ] && [ "$(cells "$work/hidden" lit 8 30 22 23)" -eq 0 ]; then
    pass "1 2 3 hide every ball and icon"
else
    fail "balls or icons left after 1 2 3"
fi
keys -l 1
sleep 0.5
capture "$work/one"
[ "$(cells "$work/one" lit 8 9 22 23)" -gt 0 ] && pass "1 brings ball 1 and its icon back" \
    || fail "no icon of ball 1 after pressing 1 again"

# a resize takes effect at the next frame: 120 x 40 shows 107 x 40 cells at
# columns 6-112 (107 x 80 samples); row 20 is the upper half of cell row 4
tm resize-window -t kivo -x 120 -y 40
if wait_picture 4 6 112 96; then pass "after a resize the picture fits 120 x 40"; else fail "no refit after a resize"; fi
capture "$work/big"
[ "$(cells "$work/big" lit 0 5 0 39)" -eq 0 ] && [ "$(cells "$work/big" lit 113 119 0 39)" -eq 0 ] \
    || fail "resize: something drawn in the margins"
tm resize-window -t kivo -x 80 -y 24
wait_picture 2 8 71 56 || fail "no picture after the size came back"

# a stop gives the terminal back as it was; back in the foreground the picture returns
kill -TSTP "$(cat "$work/pid")"
for ((i = 0; i < 50; i++)); do [ -e "$work/stopped" ] && break; sleep 0.1; done
if [ -e "$work/stopped" ] && screen_is main && [ "$(pane_stty)" = "$(cat "$work/before")" ]; then
    pass "stopped, the terminal is as before"
else
    fail "stopped: screen $(flag alternate_on), cursor $(flag cursor_flag), settings $(pane_stty)"
fi
touch "$work/go-on"
if wait_picture 2 8 71 56 && screen_is alternate; then pass "continued, the picture is back"; else fail "no picture after a continue"; fi
capture "$work/c1"
sleep 0.4
capture "$work/c2"
[ "$(cells "$work/c1" region 8 71 3 21)" != "$(cells "$work/c2" region 8 71 3 21)" ] || fail "continued, but the balls stand still"

# SPACE: the help screen on the main screen, no picture left
keys Space
# the main screen still holds the first help screen and the dialogs until it is cleared
for ((i = 0; i < 100; i++)); do
    screen | grep -qF "Press any key to display" || break
    sleep 0.1
done
if wait_for "Keys during simulation"; then pass "SPACE gives the help screen"; else fail "SPACE: no help screen"; fi
capture "$work/help"
[ "$(cells "$work/help" rgbcells)" -eq 0 ] || fail "the help screen shows picture cells"
[ "$(screen | head -1)" = "KIVO v1.0" ] || fail "the help screen does not start at the top"
screen_is main || fail "the help screen is not on the main screen"

# a 9-ball pattern, then ESC
start_pattern 9 || fail "the dialogs of 9"
if wait_picture 2 8 71 56; then pass "9 balls are drawn"; else fail "no picture for 9"; fi
# a flood of keys (3,000 pasted) fills the keyboard buffer and the rest is
# dropped, so the ESC after it acts at once, not after the flood
tm set-buffer -b flood "$(printf 'x%.0s' {1..3000})"
tm paste-buffer -b flood -t kivo
keys Escape
if wait_for "Thank's for using KIVO." 5; then pass "ESC after 3,000 pasted keys gives the farewell at once"; else fail "ESC: no farewell"; fi
wait_file "$work/after" || fail "the program did not end after ESC"
[ "$(screen | head -1)" = "KIVO v1.0" ] || fail "the farewell does not start at the top"
screen_is main || fail "the farewell is not on the main screen"
capture "$work/end"
[ "$(cells "$work/end" rgbcells)" -eq 0 ] || fail "picture cells left after the end"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/rc" 2>/dev/null)"
if [ -s "$work/before" ] && cmp -s "$work/before" "$work/after"; then
    pass "the terminal's settings are as before"
else
    fail "terminal settings differ: $(cat "$work/before") / $(cat "$work/after" 2>/dev/null)"
fi
tm kill-session -t kivo

# --- 256 colours: no COLORTERM, as over most remote logins; ended by SIGTERM --
rm -f "$work/before" "$work/after" "$work/rc" "$work/pid" "$work/stopped" "$work/go-on"
open_pane 80 24 "$clean_env -u COLORTERM TERM=xterm-256color bash $work/run.sh"
start_pattern 531 || fail "the dialogs of 531 in 256 colours"
for ((i = 0; i < 100; i++)); do
    capture "$work/x256"
    [ "$(cells "$work/x256" count 8 71 2 2 x231 lower)" -ge 56 ] && break
    sleep 0.1
done
[ "$(cells "$work/x256" count 8 71 2 2 x231 lower)" -ge 56 ] && pass "256 colours: the top line in colour 231" \
    || fail "256 colours: no top line"
kill -TERM "$(cat "$work/pid")"
if wait_file "$work/after" && screen_is main && cmp -s "$work/before" "$work/after"; then
    pass "SIGTERM during the animation leaves the terminal as it was"
else
    fail "after SIGTERM: screen $(flag alternate_on), cursor $(flag cursor_flag), exit code $(cat "$work/rc" 2>/dev/null)"
fi
tm kill-session -t kivo

# --- the other signals that end a process, during the animation -----------------
# each ends it with its own status, the terminal as it was
for sig in PWR VTALRM PROF IO STKFLT RTMIN RTMAX; do
    rm -f "$work/before" "$work/after" "$work/rc" "$work/pid" "$work/stopped" "$work/go-on"
    open_pane 80 24 "$clean_env TERM=xterm-256color COLORTERM=truecolor bash $work/run.sh"
    start_pattern 3 || { fail "the dialogs of 3 for SIG$sig"; continue; }
    wait_picture 2 8 71 56 || fail "no picture for 3 before SIG$sig"
    kill -s "$sig" "$(cat "$work/pid")"
    code=$((128 + $(kill -l "$sig")))
    if wait_file "$work/after" && screen_is main && cmp -s "$work/before" "$work/after" && [ "$(cat "$work/rc")" = "$code" ]; then
        pass "SIG$sig during the animation: exit status $code, the terminal as it was"
    else
        fail "after SIG$sig: screen $(flag alternate_on), cursor $(flag cursor_flag), exit code $(cat "$work/rc" 2>/dev/null)"
    fi
    tm kill-session -t kivo
done

# --- Ctrl-C during the animation ------------------------------------------------
rm -f "$work/before" "$work/after" "$work/rc" "$work/pid" "$work/stopped" "$work/go-on"
open_pane 80 24 "$clean_env TERM=xterm-256color COLORTERM=truecolor bash $work/run.sh"
start_pattern 3 || fail "the dialogs of 3"
wait_picture 2 8 71 56 || fail "no picture for 3"
keys C-c
if wait_file "$work/after" && screen_is main && cmp -s "$work/before" "$work/after" && [ "$(cat "$work/rc")" = 130 ]; then
    pass "Ctrl-C ends with 130 and the terminal as it was"
else
    fail "after Ctrl-C: screen $(flag alternate_on), cursor $(flag cursor_flag), exit code $(cat "$work/rc" 2>/dev/null)"
fi

# --- quadrants (asked for), the strip as text at 80 x 24, its picture at 200 x 60
rm -f "$work/before" "$work/after" "$work/rc" "$work/pid" "$work/stopped" "$work/go-on"
open_pane 80 24 "$clean_env CELLS=quadrants TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 bash $work/run.sh"
start_pattern 97531 || fail "the dialogs of 97531"
# the top row reads the pattern as text from the picture's left (column 8)
for ((i = 0; i < 100; i++)); do screen | head -1 | grep -q '^        97531 *$' && break; sleep 0.1; done
if screen | head -1 | grep -q '^        97531 *$'; then pass "80 x 24: the pattern reads as text on the top row"; else
    fail "80 x 24: the top row reads '$(screen | head -1)'"; fi
# exactly one character, the throw in progress, in reverse video; it moves on
# (reverse video may be followed by other attributes before the character)
highlighted() { tm capture-pane -t kivo -e -p | head -1 | perl -ne 'print "$1\n" if /\e\[(?:[0-9;]*;)?7m(?:\e\[[0-9;]*m)*([^\e])/'; }
seen=""
for ((i = 0; i < 40; i++)); do seen+=$(highlighted); sleep 0.05; done
if [ "$(printf '%s' "$seen" | fold -w1 | sort -u | tr -d '\n')" = 13579 ]; then
    pass "the throw in progress is highlighted, and the highlight moves along the pattern"
else
    fail "highlights seen: '$seen'"
fi
# the picture below is drawn in quadrant cells, balls as blobs of their own colours
tm capture-pane -t kivo -p | sed -n '3,22p' | perl -CS -ne '$n++ if /[\x{2596}-\x{259F}]/; END { exit !$n }' && pass "the picture uses quadrant cells" \
    || fail "no quadrant cell in the picture"
capture "$work/q"
[ "$(cells "$work/q" lit 8 71 3 21 255,255,255)" -gt 0 ] && pass "the balls show their colours" || fail "no ball colours"
# large enough again: the picture's own strip is back, no text
tm resize-window -t kivo -x 200 -y 60
for ((i = 0; i < 100; i++)); do screen | head -1 | grep -q 97531 || break; sleep 0.1; done
capture "$work/big"
if ! screen | head -1 | grep -q 97531 && [ "$(cells "$work/big" lit 20 179 0 3)" -gt 20 ]; then
    pass "200 x 60: the picture's own strip is back"
else
    fail "200 x 60: top row '$(screen | head -1)', strip cells $(cells "$work/big" lit 20 179 0 3)"
fi
tm resize-window -t kivo -x 80 -y 24
for ((i = 0; i < 100; i++)); do screen | head -1 | grep -q 97531 && break; sleep 0.1; done
screen | head -1 | grep -q '^        97531 *$' && pass "80 x 24 again: the text is back" || fail "no text after the size came back"
keys Escape
wait_for "Thank's for using KIVO." && pass "ESC gives the farewell" || fail "ESC: no farewell"
tm kill-session -t kivo

finish
