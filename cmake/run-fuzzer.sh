#!/usr/bin/env bash
# run-fuzzer.sh TARGET CORPUS WORKDIR SECONDS
set -euo pipefail
target=$1 corpus=$2 work=$3 seconds=$4
mkdir -p "$corpus" "$work"
# Replay every saved input (crash reproducers included).
"$target" -runs=0 "$corpus"
# A short bounded run; new inputs go to the scratch folder only.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$work" "$corpus"
