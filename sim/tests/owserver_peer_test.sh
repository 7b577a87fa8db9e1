#!/usr/bin/env bash
# An independent 1-Wire host (owserver of the OWFS project) on the
# simulated serial line master must find the simulated DS1921's ROM id and
# read its memory pages. Skipped (77) when owserver is not installed.
set -u
sim=$1
command -v owserver >/dev/null && command -v owread >/dev/null || exit 77

work=$(mktemp -d)
sim_pid=""
ows_pid=""
cleanup() {
  [ -n "$ows_pid" ] && kill "$ows_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" ds1921 >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pts=$(head -1 "$work/sim.out")
[ -c "$pts" ] || { echo "no pseudo-terminal from the simulator"; exit 1; }

port=$((20000 + $$ % 20000))
owserver --foreground -d "$pts" -p "127.0.0.1:$port" >"$work/ows.log" 2>&1 &
ows_pid=$!
server="127.0.0.1:$port"
found=""
for _ in $(seq 50); do
  found=$(owdir -s "$server" / 2>/dev/null | grep -x '/21.112233445566') && break
  sleep 0.2
done
[ "$found" = "/21.112233445566" ] || { echo "ROM id not found"; cat "$work/ows.log"; exit 1; }

# The simulator's page 0 holds the name "Chłodnia 3" (CP1250) and NULs;
# byte i of the other pages is i * 7 + 1.
check_page() {
  local page=$1 got want i
  got=$(owread -s "$server" "/uncached/21.112233445566/pages/page.$page" | od -An -v -tx1 | tr -d ' \n')
  want=""
  if [ "$page" = 0 ]; then
    want="4368b36f646e6961203300000000000000000000000000000000000000000000"
  else
    for i in $(seq 0 31); do want+=$(printf '%02x' $(( ((page * 32 + i) * 7 + 1) & 255 ))); done
  fi
  [ "$got" = "$want" ] || { echo "page $page: $got"; echo "want:  $want"; exit 1; }
}
check_page 0
check_page 5
check_page 15
echo "owserver found the DS1921 and read its pages"
