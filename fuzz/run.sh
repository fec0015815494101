#!/bin/bash
# Runs the fuzz targets.
#   fuzz/run.sh SECONDS [BUILD_DIR]         short run, for CI and a quick look
#   fuzz/run.sh --long SECONDS [BUILD_DIR]  every target at once for SECONDS
# (default build dir: build/fuzz). Both first replay each target's
# regressions (fuzz/corpus/<target>/regressions/, inputs that once failed),
# one by one, and fail if any fails again.
#
# The short run shares SECONDS equally between the targets, one after the
# other. The committed corpus seeds each run and is not modified; new inputs
# and crash artifacts go to a scratch directory, which is kept and named when
# anything fails. Fails when a target crashes, breaks a checked promise, or
# the plug-in reports a caught fault ("korvax: panic").
#
# The long run gives every target two workers (-fork=2) that go on past
# crashes, leaks and timeouts, and keeps its corpus, logs and artifacts in
# BUILD_DIR/fuzz-long/<target>/ (a later long run resumes from that corpus).
# Whatever it finds is copied to fuzz/corpus/<target>/regressions/, to be
# committed with the fix; the run then fails.
set -u
long=0
if [[ ${1:-} == --long ]]; then
  long=1
  shift
fi
total=${1:?usage: fuzz/run.sh [--long] SECONDS [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${2:-$here/../build/fuzz}" && pwd)
targets=(state_fuzzer process_fuzzer text_fuzzer clap_fuzzer lv2_fuzzer pixfmt_fuzzer art_fuzzer)
# No input of any target needs one allocation this large (MB); a larger one is
# reported, with its stack, as an out-of-memory finding of the input that
# made it, instead of an exhausted worker blaming whichever input came next.
malloc_limit=-malloc_limit_mb=256

"$here/sanity.sh" "$build" || exit 1

# A plug-in fault is caught and logged, not a crash: it must fail the run too.
found_fault() { grep -q "korvax: panic" "$1"; }

replay_regressions() {
  local failed=0 target name inputs log
  for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    inputs=("$here/corpus/$name/regressions"/*)
    [[ -e ${inputs[0]} ]] || continue
    log=$(mktemp)
    if ! "$build/fuzz/$target" "$malloc_limit" "${inputs[@]}" > "$log" 2>&1 || found_fault "$log"; then
      echo "FAILED: $target on a regression" >&2
      grep -E "^Running: |korvax: panic|fuzz: |ERROR|SUMMARY|runtime error" "$log" | tail -6 >&2
      failed=1
    else
      printf '%-8s %d regression(s) replayed\n' "$name" "${#inputs[@]}"
    fi
    rm -f "$log"
  done
  return $failed
}

short_run() {
  local share=$(( total / ${#targets[@]} )) scratch failed=0 target name log status execs last cov ft
  (( share > 0 )) || share=1
  scratch=$(mktemp -d)
  for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    mkdir -p "$scratch/$name/corpus"
    log=$scratch/$name/log
    (cd "$scratch/$name" && "$build/fuzz/$target" "$malloc_limit" -max_total_time="$share" -print_final_stats=1 \
      -artifact_prefix="$scratch/$name/" "$scratch/$name/corpus" "$here/corpus/$name") > "$log" 2>&1
    status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' <<< "$last" | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' <<< "$last" | cut -d' ' -f2)
    printf '%-8s %5ss  executions %-9s cov %-6s ft %s\n' "$name" "$share" "${execs:-?}" "${cov:-?}" "${ft:-?}"
    if (( status != 0 )) || found_fault "$log"; then
      echo "FAILED: $target (exit $status); log and artifacts in $scratch/$name" >&2
      grep -E "korvax: panic|fuzz: |ERROR|SUMMARY|runtime error" "$log" | head -5 >&2
      failed=1
    fi
  done
  (( failed )) && return 1
  rm -rf "$scratch"
}

# Crash, leak, timeout and out-of-memory artifacts of libFuzzer, and the
# inputs a failed reset check names (fuzz/instance.h).
findings() { find "$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
  -o -name 'oom-*' -o -name 'reset-leak-*' \); }

long_run() {
  local failed=0 target name work last counts file
  for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    work=$build/fuzz-long/$name
    mkdir -p "$work/corpus"
    findings "$work" | xargs -r rm -f
    (cd "$work" && exec "$build/fuzz/$target" -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      "$malloc_limit" -timeout=10 -max_total_time="$total" -artifact_prefix="$work/" corpus "$here/corpus/$name") \
      > "$work/log" 2>&1 &
  done
  wait
  for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    work=$build/fuzz-long/$name
    last=$(grep -E '^#[0-9]+: ' "$work/log" | tail -1)
    counts=$(grep -o 'oom/timeout/crash: [0-9/]*' <<< "$last" | cut -d' ' -f2)
    printf '%-8s %ss  executions %-11s oom/timeout/crash %-7s corpus %s\n' "$name" "$total" \
      "$(grep -o '^#[0-9]*' <<< "$last" | tr -d '#')" "${counts:-?}" "$(ls "$work/corpus" | wc -l)"
    for file in $(findings "$work"); do
      mkdir -p "$here/corpus/$name/regressions"
      cp "$file" "$here/corpus/$name/regressions/"
      echo "FOUND: $target: fuzz/corpus/$name/regressions/$(basename "$file") (log: $work/log)" >&2
      failed=1
    done
  done
  return $failed
}

replay_regressions || exit 1
if (( long )); then long_run; else short_run; fi
