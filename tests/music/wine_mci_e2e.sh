#!/usr/bin/env bash
# The Windows music path under Wine: the player and the MCI sequencer (poromeki-music-probe.exe)
# find the default tune beside the program by its bare code page 932 name, open the sequencer,
# refuse missing files, directories and full paths of 255 characters, and always end normally
# (Wine has no MIDI device here: the play is accepted and no notice ever comes).
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"

probe_exe="$POROMEKI_WINDOWS_BIN/poromeki-music-probe.exe"
tune="$POROMEKI_LINUX_BIN/ポロメキ.mid"
[ -f "$probe_exe" ] || e2e_fail "no $probe_exe"
[ -f "$tune" ] || e2e_fail "no $tune"

e2e_start_xvfb 640x480x24
e2e_wine_prefix
dir="$E2E_TMP/probe"
mkdir -p "$dir/folder.mid"
cp "$probe_exe" "$dir/probe.exe"
cp "$tune" "$dir/ポロメキ.mid"
# Wine shows the Unix directory as Z:\...; pick names whose full Windows path has 254 and 255
# characters.
windows_dir_length=$((2 + ${#dir}))
room=$((254 - windows_dir_length - 1))
fits=$(printf 'a%.0s' $(seq 1 "$room"))
too_long=$(printf 'b%.0s' $(seq 1 $((room + 1))))
cp "$tune" "$dir/$fits"
cp "$tune" "$dir/$too_long"

# run NAME... : runs the probe with its working directory elsewhere, so only the search beside
# the program can find the files; prints its output.
run() {
  (cd "$E2E_TMP" && timeout 60 wine "$dir/probe.exe" "$@" 2>/dev/null | tr -d '\r') ||
    e2e_fail "the probe did not end normally ($*)"
}

check() {
  local what=$1 expect_open=$2
  shift 2
  local out
  out=$(run "$@")
  echo "$what: $(echo "$out" | tr '\n' ' ')"
  echo "$out" | grep -qx done || e2e_fail "$what: the probe did not finish: $out"
  local device
  device=$(echo "$out" | sed -n 's/^device //p')
  if [ "$expect_open" = yes ]; then
    [ "${device:-0}" != 0 ] || e2e_fail "$what: no device opened: $out"
  else
    [ "${device:-x}" = 0 ] || e2e_fail "$what: a device opened: $out"
  fi
}

check "default tune by its bare name" yes
check "path of 254 characters" yes "$fits"
check "path of 255 characters" no "$too_long"
check "missing file" no "missing.mid"
check "name without the extension" no "ポロメキ"
check "directory" no "folder.mid"
echo "PASS"
