#!/usr/bin/env bash
# Runs the check benchmark on mail in today's shapes against a private
# Dovecot:
#
#   bench/run_mime_bench.sh [BUILD_DIR]     (default ./build)
#
# The same program and steps as bench/run_check_bench.sh, with
# BENCH_SHAPE=mime: 1000 messages of about 40 KB (base64 HTML newsletters
# and HTML-only mail, ISO-8859-1, Windows-1252 and ISO-2022-JP text, PDF
# attachments, a few over a megabyte; encoded subjects and senders), an
# account with fifty rules that read every body, and after the judging
# share a full-body check with one base64 HTML message of about 20 MiB
# added. Tunable through BENCH_MESSAGES, BENCH_MESSAGE_OCTETS,
# BENCH_LARGE_OCTETS and BENCH_ROUNDS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export BENCH_SHAPE=mime
export BENCH_MESSAGE_OCTETS="${BENCH_MESSAGE_OCTETS:-40960}"
exec bash "$here/run_check_bench.sh" "$@"
