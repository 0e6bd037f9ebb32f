#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Defaults: 600 s for every target. Each input gets at most 5 s (a slower
# one is a finding). Corpora grow in build-fuzz/corpus/<Target>; findings
# (crash-*, timeout-*, oom-*) land in build-fuzz/findings/<Target>. A file
# fuzz/<Target>.options holds further libFuzzer flags for that target (on
# one line; they win over the defaults). Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true

bash scripts/setup.sh
command -v clang++ > /dev/null || apt-get install -y -q --no-install-recommends clang libclang-rt-dev

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLVANE_FUZZ=ON \
  -DZOLVANE_BUILD_TESTS=OFF -DZOLVANE_BUILD_BENCH=OFF -DZOLVANE_BUILD_UI=OFF > /dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/Fuzz*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
cmake --build build-fuzz --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  [ -d "fuzz/seeds/$target" ] && cp -n fuzz/seeds/"$target"/* "$corpus"/ 2> /dev/null || true
  options=()
  if [ -f "fuzz/$target.options" ]; then read -r -a options < "fuzz/$target.options" || true; fi
  echo "== $target: ${seconds} s ${options[*]}"
  if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
       "${options[@]}" -artifact_prefix="$findings/" "$corpus" > "build-fuzz/$target.log" 2>&1; then
    echo "   FINDING: see build-fuzz/$target.log and $findings"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "build-fuzz/$target.log" || true
done
exit $status
