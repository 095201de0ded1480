#!/usr/bin/env bash
# tools/build.sh run and package on a tree of their own, with cmake, cpack and
# dpkg-query stood in by scripts that write down how they were called: a new
# build/ is set up for the programs alone (no tests, no benchmarks), while a
# build/ that `test` set up keeps its tests and benchmarks (run after test
# must not leave a build/ whose ctest finds nothing); run builds only the
# programs and starts the launcher with its arguments; the build tree's
# launcher works in a folder whose name holds a space, a $ or a `.
source "$(dirname "$0")/lib/common.bash"

: "${KIVO_SOURCE_DIR:?}"
tree=$work/tree
stubs=$work/stubs
mkdir -p "$tree/tools" "$stubs"
cp "$KIVO_SOURCE_DIR/tools/build.sh" "$tree/tools/build.sh"
# every package is there, so nothing is installed
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$stubs/dpkg-query"
# cmake and cpack: one line of arguments each call; configuring makes the
# launcher, as the real configure does
cat >"$stubs/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
if [ "$1" = -S ]; then
    mkdir -p "$4"
    printf '#!/bin/sh\necho "launcher $*" >>"$CALLS"\n' >"$4/kivo"
    chmod +x "$4/kivo"
fi
EOF
printf '#!/bin/sh\necho "cpack $*" >>"$CALLS"\n' >"$stubs/cpack"
chmod +x "$stubs"/*
export CALLS=$work/calls

# run_build.sh CACHE COMMAND ARGS...: build.sh COMMAND on a build/ that has no
# cache (CACHE "new") or one made by the test command ("tested"); the calls in $CALLS
run_build() {
    local cache=$1
    shift
    rm -rf "$tree/build" "$CALLS"
    mkdir -p "$tree/build"
    [ "$cache" = tested ] && printf 'KIVO_TESTS:BOOL=ON\nKIVO_BENCH:BOOL=ON\n' >"$tree/build/CMakeCache.txt"
    PATH=$stubs:$PATH bash "$tree/tools/build.sh" "$@" >"$work/out" 2>&1
}
# each case: the cache, the command, what a call must show (grep -E), what no call may show
cases=(
    "new|run|^cmake -S .* -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF|"
    "new|run|^cmake --build .* --target kivo kivo-export$|"
    "tested|run|^cmake -S $tree -B $tree/build$|KIVO_TESTS=OFF"
    "tested|run|^cmake --build .* --target kivo kivo-export$|KIVO_BENCH=OFF"
    "new|package|^cmake -S .* -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF|"
    "tested|package|^cpack -G DEB|KIVO_TESTS=OFF"
    "new|install-user|^cmake --install $tree/build --prefix $HOME/.local$|"
    "new|install-user|^cmake -S .* -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r cache command want refuse <<<"$case"
    run_build "$cache" "$command"
    if grep -qE -- "$want" "$CALLS" 2>/dev/null && { [ -z "$refuse" ] || ! grep -q -- "$refuse" "$CALLS"; }; then
        pass "build.sh $command on a $cache build/: a call matches '$want'${refuse:+, none has $refuse}"
    else
        fail "build.sh $command on a $cache build/: calls: $(cat "$CALLS" 2>/dev/null) output: $(cat "$work/out")"
    fi
done
# JOBS sets the number of jobs; a word that is none is refused before anything runs
JOBS=3 run_build new package
grep -q -- '^cmake --build .* -j 3$' "$CALLS" && ! grep -q -- "-j $(nproc)\$" "$CALLS" \
    && pass "JOBS=3 builds with 3 jobs" || fail "JOBS=3: $(cat "$CALLS")"
(unset JOBS; run_build new package)
grep -q -- "^cmake --build .* -j $(nproc)\$" "$CALLS" && pass "without JOBS, a job a core" || fail "no JOBS: $(cat "$CALLS")"
for bad in 0 x -2 "2 3"; do
    JOBS=$bad run_build new package
    rc=$?
    [ "$rc" = 2 ] && [ ! -e "$CALLS" ] && grep -q "JOBS is a number of jobs" "$work/out" \
        && pass "JOBS='$bad' is refused (exit 2), nothing built" || fail "JOBS='$bad': rc $rc, $(cat "$work/out")"
done
PREFIX=$work/home run_build new install-user
grep -qx -- "cmake --install $tree/build --prefix $work/home" "$CALLS" && grep -q "$work/home/bin is not on your PATH" "$work/out" \
    && pass "install-user with PREFIX installs there and says its bin is not on PATH" \
    || fail "install-user with PREFIX: $(cat "$CALLS") / $(cat "$work/out")"

# run hands its arguments to the launcher
run_build tested run 531 --start
grep -qx 'launcher 531 --start' "$CALLS" && pass "build.sh run 531 --start starts the launcher with 531 --start" \
    || fail "build.sh run's launcher: $(cat "$CALLS")"

# web on a port that another server holds: no server is started, and the
# message says how to choose another port
printf '#!/bin/sh\n"$@"\n' >"$stubs/emcmake"
printf '#!/bin/sh\necho "node $*" >>"$CALLS"\n' >"$stubs/node"
chmod +x "$stubs/emcmake" "$stubs/node"
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(4)
print(s.getsockname()[1], flush=True); time.sleep(60)' >"$work/held.port" &
holder=$!
on_exit 'stop_pid "$holder"'
wait_file "$work/held.port" && sleep 0.2
held=$(cat "$work/held.port")
PORT=$held run_build new web
if [ -n "$held" ] && grep -q "port $held is taken.*PORT=$((held + 1)) tools/build.sh web" "$work/out" \
    && ! grep -q "^node" "$CALLS"; then
    pass "build.sh web on a taken port: no server, and the hint to choose one with PORT="
else
    fail "build.sh web on port $held: $(cat "$work/out") calls: $(cat "$CALLS" 2>/dev/null)"
fi
stop_pid "$holder"
free=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
PORT=$free run_build new web
grep -qx "node $tree/tools/web-server.mjs $tree/build-web $free" "$CALLS" \
    && pass "build.sh web on a free port starts the server on it" || fail "build.sh web on port $free: $(cat "$CALLS" 2>/dev/null)"

# --- build/kivo in a build tree whose path holds a space, a $ and a `: the
# launcher takes the path as it is (configured only; a stand-in program)
real_tree="$work/build \$x \`y"
if command -v cmake >/dev/null && [ -n "${KIVO_BINARY_DIR:-}" ]; then
    cmake_generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$KIVO_BINARY_DIR/CMakeCache.txt")
    if cmake -S "$KIVO_SOURCE_DIR" -B "$real_tree" -G "$cmake_generator" -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF \
        >"$work/configure.log" 2>&1; then
        printf '#!/bin/sh\necho "ran $* in $(pwd)"\n' >"$real_tree/kivo-bin"
        chmod +x "$real_tree/kivo-bin"
        got=$(cd / && "$real_tree/kivo" 531 "a b" 2>&1)
        [ "$got" = "ran 531 a b in $KIVO_SOURCE_DIR/data" ] \
            && pass "build/kivo in a folder named with a space, \$ and \`: the program started in data/ with its arguments" \
            || fail "build/kivo in '$real_tree': $got"
    else
        fail "configuring a build tree in '$real_tree'"
        cat "$work/configure.log"
    fi
fi

finish "all build script checks passed"
