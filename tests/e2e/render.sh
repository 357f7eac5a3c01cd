#!/usr/bin/env bash
# poromeki-render end to end: the pictures it writes, read back cell by cell; the settings file
# and the options that override it; bad options.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bin=${POROMEKI_LINUX_BIN:?}
render=$bin/poromeki-render
read_clock=$bin/poromeki-read-clock
export XDG_CONFIG_HOME=$E2E_TMP/config  # no settings file of the user's

expect_clock() {  # expect_clock WANT FILE
  local got
  got=$("$read_clock" "$2")
  [ "$got" = "$1" ] || e2e_fail "expected '$1', the picture shows '$got' ($2)"
}

# The 39-cell clock is wider than a 1024-pixel screen: a wider one shows all of it at the origin.
"$render" --mode 2 --step 0 --time 13:05:09 --size 1400x400 --out "$E2E_TMP/24.png"
expect_clock "13:05:09" "$E2E_TMP/24.png"
"$render" --mode 1 --step 0 --time 00:30:00 --size 1800x400 --out "$E2E_TMP/12.png"
expect_clock "12:30:00 AM" "$E2E_TMP/12.png"
"$render" --mode 3 --step 0 --time 09:41:00 --out "$E2E_TMP/hm.png"
expect_clock " 9:41" "$E2E_TMP/hm.png"

# Later ticks are one timer period apart: ten ticks at interval 5 are 4.5 s after the first.
"$render" --mode 2 --step 0 --interval 5 --time 23:59:58 --ticks 10 --size 1400x400 \
  --out "$E2E_TMP/midnight.png"
expect_clock " 0:00:02" "$E2E_TMP/midnight.png"

# A GIF holds one frame per tick, each shown for the timer period.
"$render" --ticks 12 --interval 3 --out "$E2E_TMP/anim.gif"
frames=$(identify "$E2E_TMP/anim.gif" | wc -l)
[ "$frames" -eq 12 ] || e2e_fail "the GIF has $frames frames, not 12"
delay=$(identify -format '%T\n' "$E2E_TMP/anim.gif" | sort -u)
[ "$delay" = "30" ] || e2e_fail "the GIF frames are shown for '$delay' cs, not 30"

# The settings file (code page 932, as on Windows) sets the layout; options override it.
ini=$E2E_TMP/settings.ini
printf '[時刻表示]\r\n１２時間表示=2\r\n[移動距離]\r\n横方向(*32Pixel)=0\r\n' | iconv -f UTF-8 -t CP932 >"$ini"
"$render" --settings "$ini" --time 07:08:09 --size 1400x400 --out "$E2E_TMP/file.png"
expect_clock " 7:08:09" "$E2E_TMP/file.png"
"$render" --settings "$ini" --mode 3 --time 07:08:09 --out "$E2E_TMP/override.png"
expect_clock " 7:08" "$E2E_TMP/override.png"
# The user's own file is read when no file is given; reading creates nothing.
mkdir -p "$XDG_CONFIG_HOME/poromeki"
cp "$ini" "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini"
"$render" --time 07:08:09 --size 1400x400 --out "$E2E_TMP/user.png"
expect_clock " 7:08:09" "$E2E_TMP/user.png"
rm -r "$XDG_CONFIG_HOME"
"$render" --time 07:08:09 --step 0 --size 1800x400 --out "$E2E_TMP/defaults.png"
expect_clock " 7:08:09 AM" "$E2E_TMP/defaults.png"
[ ! -e "$XDG_CONFIG_HOME" ] || e2e_fail "rendering created a settings file"

# Bad options: one line on standard error, exit status 2.
for args in "--mode 4 --out x.png" "--size 10 --out x.png" "--out x.bmp" "--time 25:00:00 --out x.png" ""; do
  set +e
  # shellcheck disable=SC2086
  "$render" $args 2>"$E2E_TMP/err" >/dev/null
  status=$?
  set -e
  [ $status -eq 2 ] || e2e_fail "'$args' exited $status, not 2"
  [ "$(wc -l <"$E2E_TMP/err")" -eq 1 ] || e2e_fail "'$args' printed more than one line"
done
echo "render: all checks passed"
