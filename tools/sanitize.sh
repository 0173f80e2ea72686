#!/usr/bin/env bash
# The sanitizer check, for anything that touches threads or memory (see README):
# 1. builds everything, JUCE, the test plug-ins and the helper programs included, with
#    AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs every test there
#    but those labelled address-space-limit (no sanitizer runs in a limited address space);
# 2. builds the jobs, processor, report-thread and whole-program tests with ThreadSanitizer into
#    build-tsan/ and runs those;
# both with the private display and audio server of tools/test-services.sh. Every process of a
# run (the tests, the real program, the scanner, the helper programs) writes its sanitizer
# reports into <build folder>/sanitizer-reports/. The check fails on a failed test or on any
# report there; tools/sanitizers/*.supp name the only reports let through: JUCE's own frames
# and the intended leaks of abandoned plug-in instances and worker threads.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh
# ccache keys on relative paths, so a fresh clone in another folder still hits the cache.
export CCACHE_BASEDIR="$root"
parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

source tools/test-services.sh

status=0

# check FOLDER SANITIZERS CTEST_SELECTION [TARGET...]
check() {
    local folder=$1 sanitizers=$2 selection=$3
    shift 3
    local started=$SECONDS
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done

    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELKA_SANITIZERS="$sanitizers" >/dev/null
    cmake --build "$folder" --parallel "$parallel" "${targets[@]}"
    local built=$SECONDS

    local reports="$root/$folder/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    local common="log_path=$reports/report:print_suppressions=0"
    local supp="$root/tools/sanitizers"
    export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="$common:suppressions=$supp/lsan.supp"
    # A finding ends its process, so that its test fails even where the report misses the log file.
    export UBSAN_OPTIONS="$common:suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="$common:suppressions=$supp/tsan.supp:second_deadlock_stack=1"

    (cd "$folder" && ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 1800 $selection) || status=1

    local found
    found=$(find "$reports" -type f | sort)
    if [ -n "$found" ]; then
        echo "== $sanitizers: sanitizer reports"
        for report in $found; do echo "-- $report"; cat "$report"; done
        status=1
    fi
    echo "== $sanitizers: built in $((built - started)) s, tests ran in $((SECONDS - built)) s," \
         "$(echo "$found" | grep -c . || true) report files"
}

check build-asan address,undefined "-LE address-space-limit"
check build-tsan thread "-L ^(jobs|processor|reporter|e2e)$" \
    trelka_jobs_tests trelka_processor_tests trelka_reporter_tests trelka_e2e_tests

exit $status
