#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and
# runs each for a bounded time (FUZZ_SECONDS, 20 by default). Fails when a
# target finds a crash, a hang or a broken invariant; the input that did it
# is kept and named.
#
#   fuzz/run.sh [SECONDS]       build folder: build-fuzz (or $KIVO_FUZZ_BUILD)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$here")
build=${KIVO_FUZZ_BUILD:-$source_dir/build-fuzz}
seconds=${1:-${FUZZ_SECONDS:-20}}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (apt-get install clang)" >&2; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_FUZZ=ON -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF >/dev/null
targets=(fuzz_parse_integer fuzz_key_decoder fuzz_prepare_pattern fuzz_pattern_line fuzz_jugglers_notation)
cmake --build "$build" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
mkdir -p "$findings"

# seeds: a few inputs of the right shape so that the time goes into variations
seed() {  # seed TARGET NAME BYTES (printf format)
    mkdir -p "$work/$1"
    # shellcheck disable=SC2059
    printf "$3" >"$work/$1/$2"
}
seed fuzz_parse_integer decimal '  -2147483648'
seed fuzz_parse_integer hex '+$7fffFFFF'
seed fuzz_parse_integer bad '12x'
seed fuzz_key_decoder keys '\001\033[A\033OP\033[1;5C\033[15~\033[[B\303\245\342\226\221\r\n\177\003\033'
seed fuzz_key_decoder utf8 '\000\303\266\355\240\200\360\237\230\200\302'
seed fuzz_prepare_pattern accept '531\n\n\n\n'
seed fuzz_prepare_pattern dialogs '52\n5\nx\n21\n$14\n\n9\n3\n\r'
seed fuzz_prepare_pattern reject '5x1\nk'
seed fuzz_prepare_pattern zeros '000!MOST.+\n\n\n '
seed fuzz_pattern_line edit '531\n5x1\n3\303\245\n\377\000H543\000G!\000S\r\000H\000H\000K\0103.\004\r'
seed fuzz_pattern_line clash '\37763\r30\r4.3\r97531\r513\r3+3\r'
seed fuzz_jugglers_notation sync '(4,2x)*\n  '
seed fuzz_jugglers_notation multiplex '[32]1 b97531\n \033'
seed fuzz_jugglers_notation mixed '([44x],2)(2,[44x])*\n+++ '
seed fuzz_jugglers_notation passing '<3p 3|3p 3><(4p,4)|(4p2,4)>\n '
seed fuzz_jugglers_notation passing-multiplex '<[3p/3]|[3p/3]><4p|3>\n\033'

failed=0
for target in "${targets[@]}"; do
    echo "fuzz: $target for ${seconds} s"
    mkdir -p "$work/$target.corpus"
    if ! "$build/fuzz/$target" "$work/$target.corpus" "$work/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$work/$target.log" 2>&1; then
        echo "fuzz: $target FAILED; the last lines of its log:"
        tail -40 "$work/$target.log"
        ls "$findings"/"$target"-* 2>/dev/null | sed 's/^/fuzz: input kept: /'
        failed=1
    else
        grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" | sed "s/^/fuzz: $target: /"
    fi
done
exit "$failed"
