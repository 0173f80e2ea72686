#!/usr/bin/env bash
# Fuzzes every reader of outside input: builds the targets of tests/fuzz with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, writes their seed corpora
# with the bench's own writers, and runs each target for SECONDS (default 60), at most
# FUZZ_JOBS (default 3) at a time. A crash, a sanitizer report, an input slower than 5 s or an
# allocation above 2 GB stops that target, leaves the input in build-fuzz/findings/<target>/ and
# makes the script fail. The corpora grow in build-fuzz/corpus/ from one run to the next.
#   bash tools/fuzz.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
jobs=${FUZZ_JOBS:-3}
cd "$(dirname "$0")/.."
bash tools/setup.sh

export CCACHE_BASEDIR="$PWD"
# Every undefined behaviour stops the target, except the one kind tests/fuzz/ubsan.supp may
# excuse in JUCE's own code.
sanitizers="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
sanitizers+=" -fsanitize-recover=nonnull-attribute -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTRELKA_FUZZ=ON \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build build-fuzz --target trelka_fuzz_targets --parallel 3

out=build-fuzz
targets=(xml saved_state reference_state reference_spec settings audio_file probe_capture module_info)
declare -A maxLength=([xml]=16384 [saved_state]=16384 [reference_state]=4096 [reference_spec]=256
                      [settings]=16384 [audio_file]=65536 [probe_capture]=65536 [module_info]=16384)

seeds=$(mktemp -d)
tmp=$(mktemp -d)
trap 'rm -rf "$seeds" "$tmp"' EXIT
"$out/tests/fuzz/trelka_fuzz_seeds" "$seeds" 2>/dev/null

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/leaks.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/fuzz/ubsan.supp

run() {
    local target=$1 corpus=$out/corpus/$1 findings=$out/findings/$1
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null || true
    # Files the targets write go to a temp folder of their own; stderr (where decoders complain
    # about broken files) is closed, the sanitizers' reports still reach the log.
    TMPDIR=$tmp "$out/tests/fuzz/trelka_fuzz_$target" "$corpus" \
        -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -max_len="${maxLength[$target]}" -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$out/fuzz-$target.log" 2>&1
}

pids=() failed=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run "$target" & pids+=("$!:$target")
done
for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || failed+=("${entry#*:}")
done

printf '%-16s %12s %8s %8s %8s\n' target executions cov ft corpus
for target in "${targets[@]}"; do
    log=$out/fuzz-$target.log
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    last=$(grep -E '^#[0-9]+' "$log" | grep ' cov: ' | tail -1)
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
    corp=$(grep -o 'corp: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
    printf '%-16s %12s %8s %8s %8s\n' "$target" "$runs" "$cov" "$ft" "$corp"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (logs in $out/fuzz-<target>.log, inputs in $out/findings/)" >&2
    exit 1
fi
