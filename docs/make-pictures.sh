#!/bin/sh
# Makes the animated GIFs that the README shows, with kivo-export from a build
# folder (default: build). Run it from the top of the source tree.
set -e
bin="${1:-build}/kivo-export"
"$bin" 531 --seconds 4 -o docs/531.gif --font data/font.dat
"$bin" 3 --seconds 4 -o docs/3.gif --font data/font.dat
"$bin" 9 --seconds 6 -o docs/9.gif --font data/font.dat
"$bin" '!3T3' --seconds 4 -o docs/reverse-3T3.gif --font data/font.dat
"$bin" '<3p|3p>' --notation standard --seconds 4 -o docs/passing.gif --font data/font.dat
"$bin" 531 --juggler --seconds 4 -o docs/juggler-531.gif --font data/font.dat
