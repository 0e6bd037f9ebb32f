#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the unit and protocol
# tests, the integration tests against a private Dovecot, the Debian package
# installed, used and removed again, the core tests once more under the
# address and undefined-behaviour sanitizers, and the engine tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j2
bash scripts/package-check.sh build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLVANE_SANITIZE=ON -DZOLVANE_BUILD_BENCH=OFF > /dev/null
cmake --build build-sanitize --target core_tests
ctest --test-dir build-sanitize --output-on-failure -j2 -L core

# The engine tests once more under ThreadSanitizer: the worker pool, the
# scheduler, the checks and their cancelling (with the POP3 session's reading
# of the cancel), each on the threads it runs on in the program. The window
# tests stay out: Debian's Qt is not built with the sanitizer, so it cannot
# see how Qt's own threads hand work over; so do the tests that decode MIME
# on several threads at once, for the same reason with GLib's allocator.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLVANE_BUILD_BENCH=OFF -DZOLVANE_BUILD_UI=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread > /dev/null
cmake --build build-tsan --target core_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j2 -L core \
  -R '(^|/)(WorkerPool|Cancellation|CheckSchedulerTest|CheckEngineTest|LazyBodyTest|PipelinedCheckTest|NoteAction[A-Za-z]*|DeletionLogLine|MemoryMessageList|Pop3Cancel)\.'
