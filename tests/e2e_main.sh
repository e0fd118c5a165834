#!/usr/bin/env bash
# Runs the built main as a user would and checks its whole behaviour:
#   e2e_main.sh MAIN EXPECTED_RESULT_TEXT output   -> stdout, stderr, status
#   e2e_main.sh MAIN - full                        -> stdout on /dev/full
set -u
main=$1 expected=$2 mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
  output)
    "$main" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    [ ! -s "$work/err" ] || fail "standard error not empty: $(cat "$work/err")"
    lines=$(wc -l <"$work/out")
    [ "$lines" -eq 22 ] || fail "$lines lines on standard output, expected 22"
    head -n 21 "$work/out" | cmp -s - "$expected" || {
      diff <(head -n 21 "$work/out") "$expected" >&2
      fail "result text differs"
    }
    last=$(tail -n 1 "$work/out")
    [[ $last =~ ^Ajakulu:\ [0-9]+\.[0-9]{6}ms$ ]] || fail "timing line: '$last'"
    [ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "no final line break"
    ;;
  full)
    [ -w /dev/full ] || { echo "no /dev/full here: skipped"; exit 0; }
    "$main" >/dev/full 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 2 ] || fail "exit status $status on /dev/full, expected 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected one line on standard error: $(cat "$work/err")"
    grep -q 'cannot write standard output' "$work/err" || fail "message: $(cat "$work/err")"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo ok
