#!/usr/bin/env bash
# Checks the Debian package as a user gets it: builds it from an already
# built tree, installs it with apt (from the file alone: no repository is
# consulted, so every dependency must be installed already), runs the
# installed zolvane-check --version, then a check of the demo account
# against a private Dovecot with the data in a temporary
# $XDG_DATA_HOME/zolvane, and finally purges the package and makes sure its
# files are gone. The package is purged and Dovecot stopped whatever
# happens. Runs as root.
#
#   package-check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

# demo/DemoMailbox.cpp: of its sixteen messages the demo account's lists and
# rules select eight.
readonly DEMO_MESSAGES=16
readonly DEMO_DELETIONS=8

die() {
    echo "package-check: $*" >&2
    exit 1
}

build_dir="$(cd "${1:-build}" && pwd)"
dovecot_sh="$PWD/tests/dovecot/dovecot.sh"
[[ "$(id -u)" == 0 ]] || die "needs root (apt-get and the private Dovecot)"
[[ -f "$build_dir/CPackConfig.cmake" && -x "$build_dir/demo/make_demo_home" ]] ||
    die "$build_dir is not a built tree (run scripts/build.sh first)"
if dpkg-query -W -f='${db:Status-Status}' zolvane 2>/dev/null | grep -qv '^not-installed$'; then
    die "the package zolvane is on this machine already; remove it first (apt-get purge zolvane)"
fi

work="$(mktemp -d /tmp/zolvane-package.XXXXXX)"
state_dir="$(mktemp -d /tmp/zolvane-package-dovecot.XXXXXX)"
# Dovecot's unprivileged processes must be able to enter the directory.
chmod 755 "$state_dir"
installed=0

purge_package() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q zolvane >"$work/purge.log" 2>&1 ||
        { cat "$work/purge.log" >&2; return 1; }
}

cleanup() {
    # A second Ctrl-C must not cut the clean-up short.
    trap '' INT TERM
    bash "$dovecot_sh" stop "$state_dir" || echo "package-check: stopping Dovecot failed" >&2
    if (( installed )); then
        purge_package || echo "package-check: removing the package failed" >&2
    fi
    rm -rf -- "$work" "$state_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== Building the Debian package from $build_dir"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; die "cpack failed"; }
packages=("$work"/package/zolvane_*.deb)
if (( ${#packages[@]} != 1 )) || [[ ! -f "${packages[0]}" ]]; then
    die "cpack made no single zolvane_*.deb"
fi
deb="${packages[0]}"
version="$(dpkg-deb -f "$deb" Version)"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libgmime-3\.0-0' || die "the package does not declare its libraries"

echo
echo "== Installing it with apt"
installed=1
# No source list: apt resolves the dependencies against what is installed
# and never goes to the network.
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; die "apt-get install failed"; }
[[ "$(dpkg-query -W -f='${Status} ${Version}' zolvane)" == "install ok installed $version" ]] ||
    die "zolvane $version is not installed after apt-get install"
# The package's files, as dpkg records them (folders such as /usr/bin left out).
dpkg -L zolvane | while IFS= read -r path; do [[ -d "$path" ]] || echo "$path"; done >"$work/files"
while IFS= read -r path; do
    [[ -e "$path" ]] || die "$path is listed by the package but missing"
done <"$work/files"
grep -qx /usr/bin/zolvane-check "$work/files" || die "the package holds no /usr/bin/zolvane-check"
echo "$(wc -l <"$work/files") files installed"

echo
echo "== /usr/bin/zolvane-check --version"
output="$(/usr/bin/zolvane-check --version)"
echo "$output"
[[ "$output" == *"$version"* ]] || die "--version does not print $version"

echo
echo "== A check against a private Dovecot, the data in \$XDG_DATA_HOME/zolvane"
bash "$dovecot_sh" start "$state_dir"
data_home="$work/xdg"
"$build_dir/demo/make_demo_home" "$state_dir" "$data_home/zolvane" >/dev/null
status=0
env HOME="$work/home" XDG_DATA_HOME="$data_home" /usr/bin/zolvane-check >"$work/check.out" 2>&1 || status=$?
cat "$work/check.out"
(( status == 0 )) || die "zolvane-check ended with status $status"
log="$data_home/zolvane/Logs/00000000.log"
[[ -f "$log" ]] || die "no log in $log"
deleted="$(grep -c '^Delelted:' "$log" || true)"
(( deleted == DEMO_DELETIONS )) || die "the log holds $deleted deletions, not $DEMO_DELETIONS"
maildir="$(bash "$dovecot_sh" maildir "$state_dir")"
left="$(find "$maildir/cur" "$maildir/new" -type f | wc -l)"
(( left == DEMO_MESSAGES - DEMO_DELETIONS )) ||
    die "the mailbox holds $left messages, not $((DEMO_MESSAGES - DEMO_DELETIONS))"
[[ ! -e /usr/bin/Data && ! -e /usr/bin/Logs ]] || die "the installed program wrote beside itself in /usr/bin"
echo "$deleted messages deleted, $left left, the log in \$XDG_DATA_HOME/zolvane/Logs"

echo
echo "== Removing the package"
purge_package || die "apt-get purge failed"
installed=0
if dpkg-query -W -f='${db:Status-Status}' zolvane 2>/dev/null | grep -qv '^not-installed$'; then
    die "zolvane is still known to dpkg after the purge"
fi
while IFS= read -r path; do
    [[ ! -e "$path" ]] || die "$path is left after the purge"
done <"$work/files"
echo "package purged, its $(wc -l <"$work/files") files gone"
