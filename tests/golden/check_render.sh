#!/usr/bin/env bash
# Renders the built-in test signal through the bundle with a stored state and
# compares the SHA-256 of the output's samples with the one recorded for it.
# Only the WAV data chunk is hashed: the writer's PEAK chunk carries a time stamp.
#   check_render.sh VELMOR_HOST BUNDLE STATE_FILE EXPECTED_SHA256
set -euo pipefail

host=$1 bundle=$2 state=$3 expected=$4
out=$(mktemp --suffix=.wav)
trap 'rm -f "$out"' EXIT

"$host" render "$bundle" "$out" --state "$state" >/dev/null

# Walks the RIFF chunks after the 12-byte header to the data chunk.
u32() { od -An -tu4 -j "$1" -N4 "$out" | tr -d ' '; }
offset=12
total=$(stat -c %s "$out")
actual=
while [ $((offset + 8)) -le "$total" ]; do
  id=$(dd if="$out" bs=1 skip="$offset" count=4 status=none)
  size=$(u32 $((offset + 4)))
  if [ "$id" = data ]; then
    actual=$(tail -c +$((offset + 9)) "$out" | head -c "$size" | sha256sum | cut -d' ' -f1)
    break
  fi
  offset=$((offset + 8 + size + (size & 1)))
done

if [ -z "$actual" ]; then
  echo "no data chunk in the render of $state" >&2
  exit 1
fi
if [ "$actual" != "$expected" ]; then
  echo "render of $state changed: samples hash $actual, recorded $expected" >&2
  exit 1
fi
