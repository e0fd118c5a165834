#!/usr/bin/env bash
# Runs the built main under address-space limits, page by page, from well
# below the least limit under which it completes to a little above it, and
# checks that every run ends in one of the ways a run may end:
#   status 0, nothing on standard error, the whole result text;
#   status 2, one line "Fatal error: exception ..." on standard error;
#   status 127, nothing on standard output: the loader could not map it.
# An abort, a crash or any other status fails, whatever the limit.
#   e2e_memory.sh MAIN EXPECTED_RESULT_TEXT
set -u
main=$1 expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Status of main under a limit of $1 KB, its streams in $work.
run_under() {
  (ulimit -v "$1" && exec "$main" >"$work/out" 2>"$work/err" </dev/null)
}

# The least limit, in steps of 64 KB, under which main completes.
least=1024
until run_under "$least"; do
  least=$((least + 64))
  [ "$least" -le 262144 ] || fail "main does not complete under 256 MB"
done

completed=0 fatal=0 unloaded=0
for ((kb = least - 1024; kb <= least + 256; kb += 4)); do
  run_under "$kb"
  status=$?
  where="under $kb KB, status $status"
  case $status in
    0)
      [ ! -s "$work/err" ] || fail "$where: standard error: $(cat "$work/err")"
      [ "$(wc -l <"$work/out")" -eq 22 ] && head -n 21 "$work/out" | cmp -s - "$expected" ||
        fail "$where: the result text differs"
      completed=$((completed + 1))
      ;;
    2)
      [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^Fatal error: exception ..*$' "$work/err" ||
        fail "$where: standard error: $(cat "$work/err")"
      fatal=$((fatal + 1))
      ;;
    127)
      [ ! -s "$work/out" ] || fail "$where: the loader failed after output"
      unloaded=$((unloaded + 1))
      ;;
    *) fail "$where: $(head -c 300 "$work/err")" ;;
  esac
done
echo "ok: $completed completed, $fatal fatal, $unloaded not loaded (least limit $least KB)"
