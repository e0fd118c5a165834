#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang++ with ASan, UBSan and
# coverage) and runs each for a bounded time with a fixed seed, starting from
# a temporary copy of its seed corpus so the repository's corpus stays as it
# is. The two targets run side by side. Prints how many inputs each executed;
# exits non-zero on any finding (a failed check, a crash, a sanitizer report,
# a leak, a timeout or running out of memory), after printing the input.
#
#   FUZZ_SECONDS    time per target (default 60)
#   FUZZ_BUILD_DIR  build directory instead of the preset's build/fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_arith fuzz_engine)

if ! command -v clang++ >/dev/null; then
  echo "installing: clang"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq clang
fi

if [ -n "${FUZZ_BUILD_DIR:-}" ]; then
  build=$FUZZ_BUILD_DIR
  cmake --preset fuzz -B "$build" >/dev/null
  cmake --build "$build" -j 8 --target "${targets[@]}"
else
  build=build/fuzz
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target "${targets[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run.XXXXXX")
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  "$build/fuzz/$t" -seed=1 -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" \
    >"$work/$t/log" 2>&1 &
  pids[$t]=$!
done

status=0
for t in "${targets[@]}"; do
  rc=0
  wait "${pids[$t]}" || rc=$?
  log="$work/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ] && ! grep -qE '^fuzz_(arith|engine): |runtime error|ERROR: ' "$log"; then
    echo "$t: ${runs:-?} executions in ${seconds} s, no finding"
    continue
  fi
  status=1
  echo "$t: FINDING (exit status $rc) after ${runs:-?} executions; the end of its log:"
  grep -vE '^#[0-9]+' "$log" | tail -n 40
  for a in "$work/$t/artifacts"/*; do
    [ -e "$a" ] || continue
    echo "$t: failing input $a (add it to fuzz/corpus/$t/):"
    od -An -tx1 -v "$a"
  done
done

if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  echo "logs and inputs kept in $work"
fi
exit "$status"
