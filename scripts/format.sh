#!/usr/bin/env bash
# Lays out every C++ source as .clang-format says (clang-format 14, the one
# Debian 12 has; another version may lay some lines out differently).
#
#   bash scripts/format.sh           rewrites the files in place
#   bash scripts/format.sh --check   changes nothing; lists what differs, fails if anything does
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  exec clang-format-14 --dry-run --Werror "${sources[@]}"
fi
exec clang-format-14 -i "${sources[@]}"
