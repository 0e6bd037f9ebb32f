#!/usr/bin/env bash
# Installs what building and testing Zolvane needs on Debian 12 (run as root).
# Packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-regex-dev
  libgmime-3.0-dev libicu-dev libxml2-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xauth
  dovecot-core dovecot-pop3d
  libssl-dev openssl
  desktop-file-utils appstream man-db groff-base dpkg-dev
  clang-format-14
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: installing ${missing[*]} needs root" >&2
  exit 1
fi

# The tests run Dovecot privately; the system's own service must not start
# when the package is installed.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' > "$policy"
  chmod 755 "$policy"
  made_policy=1
fi
trap '[ "$made_policy" -eq 1 ] && rm -f "$policy"' EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
