#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite, and the tests of
# the text and common libraries once more, built under AddressSanitizer and
# UndefinedBehaviorSanitizer. Ends with a summary of the stages and the names of the tests that
# failed; fails when any stage fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install.sh
build=${ORVANE_BUILD_DIR:-build}
sanitized="${build%/}-sanitize"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Each stage runs to its end whatever the others did, as far as what it needs was built; the
# summary says how each went.
summary=()
failed=0
record() {  # stage, outcome, failed tests (one per line)
  summary+=("$(printf '%-24s %s' "$1" "$2")")
  if [ -n "${3:-}" ]; then
    while IFS= read -r name; do summary+=("    $name"); done <<<"$3"
  fi
  case "$2" in
    passed | "not run"*) ;;
    *) failed=1 ;;
  esac
}

if cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build "$build" -j "$(nproc)"; then
  built=1
  record build passed
else
  built=0
  record build failed
fi

# Under the sanitizers a read of freed memory (a view of a string already gone), an overflow or
# undefined behaviour ends the test that meets it. -O1 with line tables only builds in two
# thirds of the time of -O2 with full debug information, and the reports still name each
# frame's line.
if cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null &&
  cmake --build "$sanitized" -j "$(nproc)" --target orvane_common_tests orvane_text_tests; then
  sanitized_built=1
  record "sanitized build" passed
else
  sanitized_built=0
  record "sanitized build" failed
fi

# The test a sanitizer stopped: the one around the first line of a test file in its report.
stopped_test() {  # log
  local frame line
  frame=$(sed -n '/ERROR: AddressSanitizer\|runtime error:/,$p' "$1" | grep -oE '/[^ :]+_test\.cpp:[0-9]+' | head -n 1 || true)
  [ -n "$frame" ] && [ -f "${frame%:*}" ] || return 0
  line=${frame##*:}
  sed -n "1,${line}p" "${frame%:*}" | sed -nE 's/^TEST(_F|_P)?\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\).*/\2.\3/p' | tail -n 1
}

# The tests that failed in a test program's output: those gtest names, and the one a sanitizer
# stopped before gtest could name it.
failed_tests() {  # log
  local names stopped
  names=$(sed -nE 's/^\[  FAILED  \] ([^ ,]+).*/\1/p' "$1" | grep -v '^[0-9]*$' | sort -u || true)
  stopped=$(stopped_test "$1")
  [ -z "$stopped" ] || names=$(printf '%s\n%s (stopped by the sanitizer)' "$names" "$stopped" | sed '/^$/d')
  echo "${names:-(none named: see its output above)}"
}

# One process per test program: started once per test, as ctest starts them, the sanitized tests
# take seven times the processor time.
for tests in core/common/orvane_common_tests core/domain/text/orvane_text_tests; do
  library=${tests##*/orvane_}
  stage="sanitized ${library%_tests} tests"
  if [ "$sanitized_built" = 0 ]; then
    record "$stage" "not run: the sanitized build failed"
    continue
  fi
  log="$logs/${library}.log"
  if (cd "$sanitized" && UBSAN_OPTIONS=print_stacktrace=1 "./$tests" --gtest_brief=1) 2>&1 | tee "$log"; then
    record "$stage" passed
  else
    record "$stage" failed "$(failed_tests "$log")"
  fi
done

if [ "$built" = 0 ]; then
  record ctest "not run: the build failed"
else
  failed_list="$build/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_list"
  if (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600); then
    record ctest passed
  elif [ -s "$failed_list" ]; then
    record ctest failed "$(cut -d: -f2- "$failed_list")"
  else
    record ctest failed "(see its output above)"
  fi
fi

echo
echo "Summary of scripts/test.sh:"
printf '  %s\n' "${summary[@]}"
exit "$failed"
