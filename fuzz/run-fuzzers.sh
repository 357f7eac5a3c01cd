#!/usr/bin/env bash
# Builds the settings reader's libFuzzer target with clang++ (the main build uses g++) and runs it
# for a bounded time: run-settings-fuzzer.sh [SECONDS] (default 30). Exits non-zero on a finding.
set -euo pipefail
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/poromeki-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The six keys' names are code page 932 literals, which only g++ can compile (clang++ knows no
# other execution character set than UTF-8): that one file is built by g++, uninstrumented.
g++ -std=c++20 -g -O1 -Wall -Wextra -fexec-charset=CP932 -I"$root/src" \
  -c "$root/src/settings/settings_store.cpp" -o "$work/load_save.o"
clang++ -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$root/src" -I"$root/platform/common" \
  "$root/fuzz/settings_reader_fuzzer.cpp" "$root/src/settings/ini_document.cpp" \
  "$root/platform/common/settings_store.cpp" "$root/platform/common/text_encoding.cpp" \
  "$root/platform/common/file_replace.cpp" "$root/platform/common/runtime_file.cpp" \
  "$root/platform/common/program_log.cpp" "$root/platform/common/translation.cpp" \
  "$work/load_save.o" -o "$work/settings_reader_fuzzer"

mkdir "$work/corpus" "$work/files"
# Every save is flushed to disk: the files go to a memory file system when there is one.
files=$work/files
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  files=$(mktemp -d /dev/shm/poromeki-fuzz.XXXXXX)
  trap 'rm -rf "$work" "$files"' EXIT
fi
cp "$root"/fuzz/seeds/* "$work/corpus/"
# Long inputs matter (a 10 MB line is read like any other), so allow them.
POROMEKI_FUZZ_DIR=$files "$work/settings_reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus" 2>"$work/log" || {
  tail -60 "$work/log" >&2
  exit 1
}
grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/log" || true
