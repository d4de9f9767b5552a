#!/bin/bash
# Checks batch --db against kill -9 at many moments, and against many runs
# writing one database side by side: makes DISKS directories of ARC
# archives (made by arc), runs batch over all of them once uninterrupted,
# then again into a second catalogue and database killed KILLS times at
# moments drawn at random over the run, each kill followed by the same
# command; the catalogue must end byte for byte as the uninterrupted one,
# grow only, and every disk be in the database once, whole. Then JOBS runs
# side by side, each over a share of the disks, into one database: every
# member row must be there.
# Usage: bench/kill_check.sh [BINARY] [DISKS] [KILLS] [JOBS]
set -eu
binary=$(realpath "${1:-build/mirnovet}")
disks=${2:-10000}
kills=${3:-50}
jobs=${4:-8}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# Three archives of a few members, copied to make each disk.
mkdir pool
for i in 1 2 3; do
  for k in 1 2 3 4 5; do head -c $((i * 300 + k * 17)) /dev/urandom >"pool/M$i$k.TXT"; done
  (cd pool && arc a "A$i.ARC" M"$i"?.TXT >/dev/null)
done
for ((d = 0; d < disks; d++)); do
  mkdir -p "disks/D$d"
  n=$((d % 3 + 1))
  for ((a = 1; a <= n; a++)); do ln "pool/A$a.ARC" "disks/D$d/X$a.ARC"; done
  echo "$dir/disks/D$d"
done >list.txt

start=$(date +%s.%N)
"$binary" --batch -q --db whole.db -o whole.txt --disks-from list.txt
took=$(echo "$(date +%s.%N) - $start" | bc)
echo "uninterrupted: $disks disks, $(wc -l <whole.txt) lines, $took s"

size() { stat -c %s "$1" 2>/dev/null || echo 0; }
done_kills=0
for ((k = 0; k < kills; k++)); do
  before=$(size killed.txt)
  [ "$before" -lt "$(size whole.txt)" ] || break
  "$binary" --batch -q --db killed.db -o killed.txt --disks-from list.txt &
  pid=$!
  # A moment drawn at random, on average a KILLS-th of the whole run in.
  sleep "$(awk -v t="$took" -v r=$RANDOM -v n="$kills" 'BEGIN { printf "%.4f", 2 * t * r / 32768 / n }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  done_kills=$((done_kills + 1))
  if ! cmp -s -n "$before" killed.txt whole.txt; then
    echo "FAIL: the catalogue's first $before bytes changed after kill $done_kills"
    exit 1
  fi
done
"$binary" --batch -q --db killed.db -o killed.txt --disks-from list.txt
if ! cmp -s killed.txt whole.txt; then
  echo "FAIL: after $done_kills kills the catalogue differs from the uninterrupted one"
  exit 1
fi
recorded=$("$binary" --db killed.db --disks | wc -l)
again=$("$binary" --db killed.db --disks | grep -c 'read again' || true)
if [ "$recorded" != "$disks" ] || [ "$again" != 0 ]; then
  echo "FAIL: $recorded disks recorded ($again to read again), $disks expected"
  exit 1
fi
echo "killed $done_kills times: the catalogue as the uninterrupted one, $recorded disks once each"

split -n "r/$jobs" list.txt share.
for share in share.*; do
  "$binary" --batch -q --db shared.db -o "$share.txt" --disks-from "$share" &
done
wait
members() { "$binary" --db "$1" --find '*' | wc -l; }
if [ "$(members shared.db)" != "$(members whole.db)" ] ||
  [ "$("$binary" --db shared.db --disks | wc -l)" != "$disks" ]; then
  echo "FAIL: $jobs runs side by side: $(members shared.db) members, $(members whole.db) expected"
  exit 1
fi
echo "$jobs runs side by side into one database: $(members shared.db) members, none lost"
