#!/usr/bin/env bash
# Runs the pipelining benchmark against a private Dovecot:
#
#   bench/run_pipeline_bench.sh [BUILD_DIR]     (default ./build)
#
# Builds nothing: BUILD_DIR must hold bench/pipeline_bench already
# (cmake --build BUILD_DIR --target pipeline_bench). Starts Dovecot with
# tests/dovecot/dovecot.sh in a temporary state directory, fills its mailbox
# with the check benchmark's 1000 messages of about 50 KB each, runs the
# benchmark (checks through a relay of its own on 127.0.0.1 that delays
# every chunk 25 ms each way, with pipelining on and off, and at loopback
# speed) and stops Dovecot again on the way out, whatever happened. Needs
# root, like dovecot.sh. Tunable through BENCH_MESSAGES,
# BENCH_MESSAGE_OCTETS, BENCH_ROUNDS and BENCH_DELAY_MS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${1:-./build}"
bench_bin="$build_dir/bench/pipeline_bench"
dovecot_sh="$source_dir/tests/dovecot/dovecot.sh"
messages="${BENCH_MESSAGES:-1000}"
message_octets="${BENCH_MESSAGE_OCTETS:-51200}"
rounds="${BENCH_ROUNDS:-3}"
delay_ms="${BENCH_DELAY_MS:-25}"

if [[ ! -x "$bench_bin" ]]; then
    echo "run_pipeline_bench.sh: $bench_bin not found; build it first:" >&2
    echo "  cmake --build $build_dir --target pipeline_bench" >&2
    exit 1
fi

state_dir="$(mktemp -d /tmp/zolvane-pipeline-bench.XXXXXX)"
# Dovecot's unprivileged processes must be able to enter the directory.
chmod 755 "$state_dir"
cleanup() {
    trap '' INT TERM
    bash "$dovecot_sh" stop "$state_dir" || echo "run_pipeline_bench.sh: stopping Dovecot failed" >&2
    rm -rf -- "$state_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bash "$dovecot_sh" start "$state_dir"
"$bench_bin" seed "$state_dir" "$messages" "$message_octets"
"$bench_bin" run "$state_dir" "$rounds" "$delay_ms"
