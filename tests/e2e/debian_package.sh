#!/usr/bin/env bash
# The Debian package: made from the build tree with cpack, unpacked into a
# temporary root with dpkg-deb -x, and run from there: kivo --version and
# --check through the launcher, kivo-export on a pattern with the packaged
# font; its files (desktop entry, icons, manual pages, the completion of both
# commands' options), its
# dependencies from dpkg-shlibdeps, and lintian without an error.
source "$(dirname "$0")/lib/common.bash"

need_tools cpack dpkg-deb dpkg-shlibdeps
need_files program
[ -f "$KIVO_BINARY_DIR/CPackConfig.cmake" ] || { echo "no CPackConfig.cmake in $KIVO_BINARY_DIR"; exit 1; }

# --- the package -------------------------------------------------------------------
if ! cpack -G DEB --config "$KIVO_BINARY_DIR/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB"
    finish
fi
deb=$(ls "$work/package"/kivo_1.0_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] && pass "cpack made $(basename "$deb")" || { fail "no kivo_1.0_ARCH.deb"; ls "$work/package"; finish; }
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kivo_1.0_${arch}.deb" ] || fail "the package's name: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libpng16-16 libgif7 libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q "libsdl2-2.0-0 (>=" <<<"$depends" && pass "Depends from dpkg-shlibdeps: $depends"

# --- unpacked into a temporary root and run from there --------------------------------
root=$work/root
missing=()
dpkg-deb -x "$deb" "$root"
for file in usr/bin/kivo usr/bin/kivo-export usr/libexec/kivo/kivo-bin usr/share/kivo/font.dat \
    usr/share/applications/kivo.desktop usr/share/icons/hicolor/16x16/apps/kivo.png \
    usr/share/icons/hicolor/256x256/apps/kivo.png usr/share/man/man1/kivo.1.gz usr/share/man/man1/kivo-export.1.gz \
    usr/share/bash-completion/completions/kivo usr/share/bash-completion/completions/kivo-export \
    usr/share/doc/kivo/copyright; do
    [ -e "$root/$file" ] || missing+=("/$file")
done
[ ${#missing[@]} = 0 ] && pass "the package holds the launcher, the programs, the font, the desktop entry, icons, manual pages and completion" \
    || fail "the package lacks ${missing[*]}"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
version=$("$root/usr/bin/kivo" --version)
[ "$(head -1 <<<"$version")" = "kivo 1.0" ] && pass "the unpacked kivo --version: $(tr '\n' ' ' <<<"$version")" \
    || fail "kivo --version from the package: $version"
"$root/usr/bin/kivo" --check 543 >"$work/check.txt"
[ $? = 1 ] && grep -q "both land at beat 6" "$work/check.txt" && pass "the unpacked kivo --check 543: not valid, exit 1" \
    || { fail "kivo --check from the package"; cat "$work/check.txt"; }
# no font.dat here: kivo-export takes the one in the package
if "$root/usr/bin/kivo-export" 531 --frames 140 -o "$work/531.gif" >"$work/export.log" 2>&1 \
    && [ "$(head -c 6 "$work/531.gif")" = GIF89a ]; then
    pass "the unpacked kivo-export wrote 531.gif with the packaged font"
else
    fail "kivo-export from the package"
    cat "$work/export.log"
fi
# the program itself finds the packaged font through the launcher
printf '\n' | "$root/usr/bin/kivo" >"$work/plain.txt" 2>&1
grep -q "Good luck..." "$work/plain.txt" && ! grep -q "font.dat" "$work/plain.txt" \
    && pass "the unpacked kivo starts with its font and ends with the farewell" || { fail "kivo from the package"; cat "$work/plain.txt"; }

if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$root/usr/share/man/man1/kivo.1.gz" 2>"$work/man.err" | grep -q -- "--check" \
        && [ ! -s "$work/man.err" ] && pass "man kivo renders" || { fail "man kivo"; cat "$work/man.err"; }
fi
if command -v desktop-file-validate >/dev/null; then
    # no hint either: one main category, so the menu shows KIVO once
    desktop-file-validate "$root/usr/share/applications/kivo.desktop" >"$work/desktop.log" 2>&1 \
        && [ ! -s "$work/desktop.log" ] \
        && pass "the desktop entry validates without a hint" || { fail "desktop-file-validate"; cat "$work/desktop.log"; }
fi

# the completion offers the options of both commands
complete_words() {  # complete_words FILE FUNCTION WORD...: what Tab offers for the last word
    bash -c 'source "$1"; f=$2; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "$f"; echo "${COMPREPLY[*]}"' _ "$@"
}
completions=$root/usr/share/bash-completion/completions
[ "$(complete_words "$completions/kivo" _kivo kivo --ch)" = "--check" ] \
    && [ "$(complete_words "$completions/kivo" _kivo kivo --no)" = "--no-sound --no-composites --no-clusters --notation" ] \
    && [ "$(complete_words "$completions/kivo" _kivo kivo --notation "")" = "standard kivo" ] \
    && [ "$(complete_words "$completions/kivo" _kivo kivo --generate 3 4 3 --mul)" = "--multiplex" ] \
    && [ "$(complete_words "$completions/kivo-export" _kivo_export kivo-export 531 --asp)" = "--aspect" ] \
    && [ "$(complete_words "$completions/kivo-export" _kivo_export kivo-export 531 --aspect "")" = "1:1 4:3" ] \
    && [ "$(complete_words "$completions/kivo" _kivo kivo 531 --balls 1)" = "1 10 11 12 13 14 15 16 17 18 19" ] \
    && [ "$(complete_words "$completions/kivo" _kivo kivo 531 -l 2)" = "2 20" ] \
    && [ "$(complete_words "$completions/kivo-export" _kivo_export kivo-export 531 --balls 2)" = "2 20" ] \
    && pass "bash completion offers both commands' options, and the ball counts 0 to 20" \
    || fail "completion: $(complete_words "$completions/kivo" _kivo kivo --ch) / $(complete_words "$completions/kivo-export" _kivo_export kivo-export 531 --asp)"

# every long option that a command's --help names, Tab offers, and no other
for command in kivo kivo-export; do
    function=_${command//-/_}
    named=$("$root/usr/bin/$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
    offered=$(complete_words "$completions/$command" "$function" "$command" -- | tr ' ' '\n' | grep . | sort -u | tr '\n' ' ')
    [ -n "$named" ] && [ "$named" = "$offered" ] && pass "$command: Tab offers every long option of --help" \
        || fail "$command: --help names $named; Tab offers $offered"
done

# --- lintian -----------------------------------------------------------------------------
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>/dev/null
    if grep -q '^E:' "$work/lintian.txt"; then
        fail "lintian reports errors"
        cat "$work/lintian.txt"
    else
        pass "lintian: no error ($(grep -c '^W:' "$work/lintian.txt") warnings)"
    fi
else
    echo "lintian is not installed: the package's lint is not checked"
fi

finish "all package checks passed"
