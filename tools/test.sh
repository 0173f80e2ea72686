#!/usr/bin/env bash
# Builds everything and runs every test, with the private display and audio server that
# tools/test-services.sh starts for the tests that need them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh

source tools/test-services.sh

cd build
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 600
