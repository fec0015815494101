#!/bin/bash
# Checks that the coverage shim guides libFuzzer: sanity_fuzzer hides an
# abort behind a four-byte comparison chain, and with the comparison hooks
# switched off only edge coverage can lead the fuzzer there. It normally
# takes a second or two; 60 seconds without finding it means the shim is
# broken.
#   fuzz/sanity.sh [BUILD_DIR]     (default: build/fuzz)
set -u
build=${1:-$(dirname "$0")/../build/fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s.%N)
"$build/fuzz/sanity_fuzzer" -use_cmp=0 -use_value_profile=0 -max_total_time=60 -seed=1 \
  -artifact_prefix="$work/" "$work" > "$work/log" 2>&1
end=$(date +%s.%N)
if grep -q "sanity_fuzzer: magic found" "$work/log"; then
  printf 'sanity: magic found in %.1f s (%s)\n' "$(echo "$end - $start" | bc)" \
    "$(grep -o '^#[0-9]*' "$work/log" | tail -1) executions"
  exit 0
fi
echo "sanity: magic NOT found within 60 s: the coverage shim does not reach libFuzzer" >&2
tail -5 "$work/log" >&2
exit 1
