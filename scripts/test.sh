#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the unit and protocol
# tests, the integration tests against a private Dovecot, the Debian package
# installed, used and removed again, and the core tests once more under the
# address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j2
bash scripts/package-check.sh build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLVANE_SANITIZE=ON -DZOLVANE_BUILD_BENCH=OFF > /dev/null
cmake --build build-sanitize --target core_tests
ctest --test-dir build-sanitize --output-on-failure -j2 -L core
