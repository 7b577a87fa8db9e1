#!/usr/bin/env bash
# Runs several copies of the whole test suite at the same time, round after
# round: the check that no test depends on running alone (a fixed name in
# the shared temporary folder, a guessed time). Each copy has its own
# temporary folder and its own virtual display. Stops after the first round
# in which a copy failed; the logs stay in the folder it prints.
#
#   tools/parallel_suite.sh [build folder] [rounds] [copies] [jobs per copy]
#
# Defaults: build/test, 20 rounds, 3 copies, each running ctest -j3.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
rounds=${2:-20}
copies=${3:-3}
jobs=${4:-3}
export TZ=Europe/Warsaw
logs=$(mktemp -d "${TMPDIR:-/tmp}/qvx_parallel_XXXXXX")
echo "logs in $logs"
passed=0
for round in $(seq 1 "$rounds"); do
  pids=()
  for copy in $(seq 1 "$copies"); do
    tmp=$(mktemp -d "$logs/tmp.$round.$copy.XXXXXX")
    # Different first display numbers, so that the copies do not race for one.
    TMPDIR=$tmp xvfb-run -a -n $((200 + 10 * copy)) -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" \
      ctest --test-dir "$build" -j"$jobs" --timeout 300 --output-on-failure \
      >"$logs/round$round.copy$copy.log" 2>&1 &
    pids+=($!)
  done
  failed=()
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=($((i + 1)))
  done
  rm -rf "$logs"/tmp.$round.*
  if [ ${#failed[@]} -ne 0 ]; then
    echo "round $round: copies ${failed[*]} failed"
    for copy in "${failed[@]}"; do
      grep -E "^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)" \
        "$logs/round$round.copy$copy.log" || true
    done
    echo "$passed of $rounds rounds passed"
    exit 1
  fi
  passed=$round
  echo "round $round: $copies copies passed ($(date -u +%H:%M:%S))"
done
echo "$passed of $rounds rounds passed"
