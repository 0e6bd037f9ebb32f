#!/usr/bin/env bash
# Runs the TLS check benchmark against a private Dovecot with TLS:
#
#   bench/run_tls_bench.sh [BUILD_DIR]     (default ./build)
#
# Builds nothing: BUILD_DIR must hold bench/tls_check_bench already
# (cmake --build BUILD_DIR --target tls_check_bench). Makes test
# certificates with tests/dovecot/make_test_certs.sh, starts Dovecot with
# tests/dovecot/dovecot.sh --tls in a temporary state directory, fills its
# mailbox with 1000 messages of about 50 KB each (about 50 MB), runs the
# benchmark with the test authority trusted (it also starts and stops a POP3
# server of its own that serves the same messages with the same
# certificate), and stops Dovecot again on the way out, whatever happened. Needs root, like dovecot.sh. Tunable through
# BENCH_MESSAGES, BENCH_MESSAGE_OCTETS and BENCH_ROUNDS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${1:-./build}"
bench_bin="$build_dir/bench/tls_check_bench"
dovecot_sh="$source_dir/tests/dovecot/dovecot.sh"
make_certs="$source_dir/tests/dovecot/make_test_certs.sh"
messages="${BENCH_MESSAGES:-1000}"
message_octets="${BENCH_MESSAGE_OCTETS:-51200}"
rounds="${BENCH_ROUNDS:-5}"

if [[ ! -x "$bench_bin" ]]; then
    echo "run_tls_bench.sh: $bench_bin not found; build it first:" >&2
    echo "  cmake --build $build_dir --target tls_check_bench" >&2
    exit 1
fi

state_dir="$(mktemp -d /tmp/zolvane-tls-bench.XXXXXX)"
# Dovecot's unprivileged processes must be able to enter the directory.
chmod 755 "$state_dir"
cleaning=0
cleanup() {
    (( cleaning )) && return
    cleaning=1
    bash "$dovecot_sh" stop "$state_dir" || echo "run_tls_bench.sh: stopping Dovecot failed" >&2
    rm -rf -- "$state_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bash "$make_certs" "$state_dir/certs" >/dev/null
bash "$dovecot_sh" start "$state_dir" --tls "$state_dir/certs"
export SSL_CERT_FILE="$state_dir/certs/ca.pem"
"$bench_bin" seed "$state_dir" "$messages" "$message_octets"
"$bench_bin" run "$state_dir" "$rounds" "$message_octets"
