#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside input with clang++ (the main build uses
# g++) and runs each for a bounded time, from its seeds in fuzz/seeds/<target>/:
#   run-fuzzers.sh [SECONDS [TARGET...]]   (default: 30 seconds each, every target)
# Targets: settings_reader, midi_file, dib_image, kept_pass, xscreensaver_list, command_line.
# Exits non-zero on a finding (its input is kept and named), after running the other targets.
set -euo pipefail
seconds=${1:-30}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
all=(settings_reader midi_file dib_image kept_pass xscreensaver_list command_line)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
work=$(mktemp -d "${TMPDIR:-/tmp}/poromeki-fuzz.XXXXXX")
# What the targets write goes to a memory file system when there is one.
files=$work/files
if [ -d /dev/shm ] && [ -w /dev/shm ]; then files=$(mktemp -d /dev/shm/poromeki-fuzz.XXXXXX); fi
mkdir -p "$files"
trap 'rm -rf "$work" "$files"' EXIT

flags=(-std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/src" -I"$root/platform/common")
# The Linux programs' messages and files, which several readers report through.
common=("$root/platform/common/program_log.cpp" "$root/platform/common/translation.cpp"
        "$root/platform/common/runtime_file.cpp" "$root/platform/common/file_replace.cpp")

build() {
  local target=$1
  local out="$work/$target"
  case $target in
    settings_reader)
      # The six keys' names are code page 932 literals, which only g++ can compile (clang++ knows
      # no other execution character set than UTF-8): that one file is built by g++, uninstrumented.
      g++ -std=c++20 -g -O1 -Wall -Wextra -fexec-charset=CP932 -I"$root/src" \
        -c "$root/src/settings/settings_store.cpp" -o "$work/load_save.o"
      clang++ "${flags[@]}" "$root/fuzz/settings_reader_fuzzer.cpp" \
        "$root/src/settings/ini_document.cpp" "$root/platform/common/settings_store.cpp" \
        "$root/platform/common/text_encoding.cpp" "${common[@]}" "$work/load_save.o" -o "$out" ;;
    midi_file)
      clang++ "${flags[@]}" "$root/fuzz/midi_file_fuzzer.cpp" "$root/src/music/midi_file.cpp" \
        -o "$out" ;;
    dib_image)
      # stb_image compiled in, instrumented (the program opens the same library at run time).
      # shellcheck disable=SC2046
      clang++ "${flags[@]}" $(pkg-config --cflags stb) "$root/fuzz/dib_image_fuzzer.cpp" \
        "$root/platform/common/dib_image.cpp" "$root/fuzz/stb_image_impl.cpp" -o "$out" ;;
    kept_pass)
      clang++ "${flags[@]}" -I"$root/platform/linux/sound" "$root/fuzz/kept_pass_fuzzer.cpp" \
        "$root/platform/linux/sound/kept_pass_store.cpp" "${common[@]}" -o "$out" ;;
    xscreensaver_list)
      clang++ "${flags[@]}" -I"$root/platform/linux/saver" \
        "$root/fuzz/xscreensaver_list_fuzzer.cpp" "$root/platform/linux/saver/xscreensaver_list.cpp" \
        "${common[@]}" -o "$out" ;;
    command_line)
      clang++ "${flags[@]}" -I"$root/platform/linux/saver" -I"$root/platform/headless" \
        "$root/fuzz/command_line_fuzzer.cpp" "$root/src/saver/host_command_line.cpp" \
        "$root/platform/linux/saver/saver_options.cpp" "$root/platform/headless/render_options.cpp" \
        "$root/src/settings/setting_overrides.cpp" "${common[@]}" -o "$out" ;;
    *)
      echo "run-fuzzers.sh: no target $target (targets: ${all[*]})" >&2
      return 2 ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  build "$target" || { status=1; continue; }
  corpus="$work/corpus-$target"
  mkdir "$corpus" "$files/$target"
  [ -d "$root/fuzz/seeds/$target" ] && cp "$root/fuzz/seeds/$target"/* "$corpus/"
  # Long inputs matter (a 10 MB line is read like any other), so allow them.
  if (cd "$work" && POROMEKI_FUZZ_DIR=$files/$target "$work/$target" -max_total_time="$seconds" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$target-" "$corpus" 2>"$work/$target.log"); then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') runs, no finding"
  else
    tail -60 "$work/$target.log" >&2
    kept=${TMPDIR:-/tmp}/poromeki-fuzz-finding-$target
    mkdir -p "$kept" && cp "$work/$target"-* "$kept/" 2>/dev/null || true
    echo "$target: FINDING (inputs kept in $kept)" >&2
    status=1
  fi
done
exit $status
