#!/usr/bin/env bash
# Runs every test: the native build's tests (which include the end-to-end tests under Xvfb and
# Wine), then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
status=0
echo "== sanitizer build: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/linux-asan --output-on-failure -j "$jobs" -L unit || status=1
echo "== native build: all tests"
ctest --test-dir build/linux --output-on-failure -j "$jobs" || status=1
exit $status
