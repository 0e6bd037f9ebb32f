#!/usr/bin/env bash
# Runs the check benchmark against a private Dovecot:
#
#   bench/run_check_bench.sh [BUILD_DIR]     (default ./build)
#
# Builds nothing: BUILD_DIR must hold bench/check_bench already
# (cmake --build BUILD_DIR --target check_bench). Starts Dovecot with
# tests/dovecot/dovecot.sh in a temporary state directory, fills its mailbox
# with 1000 messages of about 50 KB each (about 50 MB), runs the benchmark
# (which writes and removes a temporary program folder of its own, and for
# its headers-only part seeds the mailbox again with the same messages and
# one of about 20 MiB) and stops Dovecot again on the way out, whatever
# happened. Needs root, like dovecot.sh. Tunable through BENCH_MESSAGES,
# BENCH_MESSAGE_OCTETS, BENCH_LARGE_OCTETS and BENCH_ROUNDS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${1:-./build}"
bench_bin="$build_dir/bench/check_bench"
dovecot_sh="$source_dir/tests/dovecot/dovecot.sh"
messages="${BENCH_MESSAGES:-1000}"
message_octets="${BENCH_MESSAGE_OCTETS:-51200}"
large_octets="${BENCH_LARGE_OCTETS:-20971520}"
rounds="${BENCH_ROUNDS:-7}"

if [[ ! -x "$bench_bin" ]]; then
    echo "run_check_bench.sh: $bench_bin not found; build it first:" >&2
    echo "  cmake --build $build_dir --target check_bench" >&2
    exit 1
fi

state_dir="$(mktemp -d /tmp/zolvane-check-bench.XXXXXX)"
# Dovecot's unprivileged processes must be able to enter the directory.
chmod 755 "$state_dir"
cleanup() {
    # A second Ctrl-C must not cut the clean-up short.
    trap '' INT TERM
    bash "$dovecot_sh" stop "$state_dir" || echo "run_check_bench.sh: stopping Dovecot failed" >&2
    rm -rf -- "$state_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bash "$dovecot_sh" start "$state_dir"
"$bench_bin" seed "$state_dir" "$messages" "$message_octets"
"$bench_bin" run "$state_dir" "$rounds" "$messages" "$message_octets" "$large_octets"
