#!/usr/bin/env bash
# Sets everything up, builds, and shows Zolvane at work: a private Dovecot
# POP3 server on 127.0.0.1 gets a demo mailbox of sixteen messages (work and
# personal mail, newsletters and the usual junk), a demo program folder gets
# one account "Demo mailbox" with a few rules and a black, white and filter
# list, and zolvane-check cleans the mailbox the way the desktop program's
# "Check All Accounts" does, one log line per deleted message.
#
# The demo program folder, build/demo-home (Data/ and Logs/), is written
# anew at every run and stays afterwards to be looked at; Dovecot runs in a
# temporary state directory and is stopped on the way out, whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh build

build_dir="$PWD/build"
home_dir="$build_dir/demo-home"
dovecot_sh="$PWD/tests/dovecot/dovecot.sh"

state_dir="$(mktemp -d /tmp/zolvane-demo.XXXXXX)"
# Dovecot's unprivileged processes must be able to enter the directory.
chmod 755 "$state_dir"
cleanup() {
    # A second Ctrl-C must not cut the clean-up short.
    trap '' INT TERM
    bash "$dovecot_sh" stop "$state_dir" || echo "run.sh: stopping Dovecot failed" >&2
    rm -rf -- "$state_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo
echo "== Starting a private Dovecot POP3 server on 127.0.0.1"
bash "$dovecot_sh" start "$state_dir"

echo
echo "== Filling its mailbox and writing the demo program folder"
rm -rf -- "$home_dir"
"$build_dir/demo/make_demo_home" "$state_dir" "$home_dir"

echo
echo "== Checking the account: zolvane-check --home $home_dir"
"$build_dir/bin/zolvane-check" --home "$home_dir"

echo
echo "== The check's log: $home_dir/Logs/00000000.log"

# With a display, the desktop program opens on the demo program folder as
# well, while the private Dovecot still runs: its account can be connected
# to, its remaining messages listed and checked by hand. The program keeps
# Data/ and Logs/ beside itself, so it runs from a link (or copy) of
# build/bin/zolvane placed in that folder; Dovecot stops once it is closed.
# Without a display the demo ends with the headless check above.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo
    echo "== Starting the desktop program on $home_dir (close it to end the demo)"
    ln -f "$build_dir/bin/zolvane" "$home_dir/zolvane" 2>/dev/null || cp -f "$build_dir/bin/zolvane" "$home_dir/zolvane"
    cp -f "$build_dir/bin/zolvane.html" "$home_dir/zolvane.html"
    "$home_dir/zolvane" || echo "run.sh: the desktop program ended with status $?" >&2
fi
