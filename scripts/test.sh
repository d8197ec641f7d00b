#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite, and the tests of
# the text and common libraries once more, built under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install.sh
build=${ORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
# Under the sanitizers a read of freed memory (a view of a string already gone), an overflow or
# undefined behaviour ends the test that meets it. -O1 with line tables only builds in two
# thirds of the time of -O2 with full debug information, and the reports still name each
# frame's line.
sanitized="${build%/}-sanitize"
cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$sanitized" -j "$(nproc)" --target orvane_common_tests orvane_text_tests
failed=0
# One process per test program: started once per test, as ctest starts them, the sanitized tests
# take seven times the processor time.
for tests in core/common/orvane_common_tests core/domain/text/orvane_text_tests; do
  (cd "$sanitized" && UBSAN_OPTIONS=print_stacktrace=1 "./$tests" --gtest_brief=1) || failed=1
done
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || failed=1
exit "$failed"
