#!/usr/bin/env bash
# Sets everything up, builds, and shows the mail access at work: a private
# Dovecot POP3 server on 127.0.0.1 is filled with a sample mailbox, which
# the mailbox layer then lists, reads, and cleans in part.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -R '^dovecot' -V
