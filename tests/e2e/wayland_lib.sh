#!/usr/bin/env bash
# A private headless sway per test, as an ordinary user (sway refuses root), with its own
# runtime directory, for the Wayland saver's end-to-end tests.
#
#   source tests/e2e/wayland_lib.sh
#   e2e_start_sway 1800x400 1800x400@2   # HEADLESS-1, HEADLESS-2 (scale 2); sets WAYLAND_DISPLAY
#   e2e_as_user "$E2E_POROMEKI" -fullscreen ...
#   e2e_grim HEADLESS-2 shot.png
# Everything started here is ended when the script exits (lib.sh's trap).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# e2e_start_sway OUTPUT...: starts sway with one headless output per argument, WxH or WxH@SCALE,
# named HEADLESS-1, HEADLESS-2, ... (E2E_SWAY_XWAYLAND: its xwayland setting; E2E_SWAY_CONFIG:
# more lines for its configuration). Exports XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK; the
# other display variables are cleared so nothing reaches another session.
e2e_start_sway() {
  e2e_test_user
  unset DISPLAY XSCREENSAVER_WINDOW WAYLAND_DISPLAY SWAYSOCK
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  E2E_USER_DIR="$E2E_TMP/user"  # where the test user may write (screenshots)
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  mkdir -m 0755 "$E2E_USER_DIR"
  [ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$XDG_RUNTIME_DIR" "$E2E_USER_DIR"
  local config="$E2E_TMP/sway.config" n=0 output
  : >"$config"
  for output in "$@"; do
    n=$((n + 1))
    local size=${output%@*} scale=1
    [ "$output" = "$size" ] || scale=${output#*@}
    echo "output HEADLESS-$n resolution $size position $(((n - 1) * 4000)) 0 scale $scale" >>"$config"
  done
  cat >>"$config" <<EOF
xwayland ${E2E_SWAY_XWAYLAND:-disable}
default_border none
seat seat0 hide_cursor 500
${E2E_SWAY_CONFIG:-}
EOF
  local count=$n
  # The first output comes with sway; the others are made once it runs.
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    e2e_spawn_logged_as_user "$E2E_TMP/sway.log" sway -c "$config"
  E2E_SWAY_PID=$E2E_SPAWNED
  e2e_wait_for 20 e2e_sway_socket_ready ||
    e2e_fail "sway did not start: $(tail -20 "$E2E_TMP/sway.log")"
  E2E_SWAYS+=("$E2E_SWAY_PID $SWAYSOCK")
  local i
  for ((i = 2; i <= count; i++)); do
    e2e_swaymsg create_output >/dev/null || e2e_fail "cannot add an output"
  done
  e2e_wait_for 20 e2e_sway_has_outputs "$count" || e2e_fail "sway has not $count outputs"
}

# The test's end asks each sway it started to exit through its IPC socket, the last started (a
# nested one) first. Sway 1.7 takes SIGTERM in a plain signal handler that walks its list of IPC
# clients and allocates to tell them of the shutdown; landing while sway changes that list or its
# heap, it can crash there (seen as segmentation faults at offset 0x1c22c of /usr/bin/sway, in
# ipc_event_shutdown). The exit command does the same from sway's own loop.
E2E_SWAYS=()  # "PID SOCKET" of each sway started
e2e_end_sways() {
  local i pid sock
  for ((i = ${#E2E_SWAYS[@]} - 1; i >= 0; i--)); do
    read -r pid sock <<<"${E2E_SWAYS[$i]}"
    e2e_alive "$pid" || continue
    SWAYSOCK=$sock e2e_as_user timeout 2 swaymsg exit >/dev/null 2>&1 || true
    e2e_wait_for 3 e2e_gone "$pid" || true
  done
}
E2E_END_HOOKS+=(e2e_end_sways)

e2e_sway_socket_ready() {
  local s
  for s in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock; do
    [ -S "$s" ] || continue
    export SWAYSOCK=$s
    local w
    for w in "$XDG_RUNTIME_DIR"/wayland-*; do
      case $w in *.lock) continue ;; esac
      [ -S "$w" ] && export WAYLAND_DISPLAY=${w##*/} && return 0
    done
  done
  return 1
}

e2e_sway_has_outputs() {
  e2e_sway_has_outputs_named HEADLESS- "$1"
}

# e2e_swaymsg ARGS...: swaymsg as the test user on the test's sway.
e2e_swaymsg() {
  e2e_as_user swaymsg "$@"
}

# e2e_grim OUTPUT FILE: a screenshot of one output, in buffer pixels.
e2e_grim() {
  local shot="$E2E_USER_DIR/grim-$RANDOM.png"
  e2e_as_user grim -o "$1" "$shot" && mv "$shot" "$2"
}

# e2e_start_saver NAME ARGS...: starts poromeki as the test user; its standard error is in
# $E2E_TMP/NAME.log (with its standard output); sets SAVER_PID.
e2e_start_saver() {
  local name=$1
  shift
  e2e_spawn_logged_as_user "$E2E_TMP/$name.log" "$E2E_POROMEKI" --verbose "$@"
  SAVER_PID=$E2E_SPAWNED
}

# e2e_log_count NAME TEXT: how many lines of the saver's log hold TEXT.
e2e_log_count() {
  grep -c -- "$2" "$E2E_TMP/$1.log" || true
}

# e2e_wait_log NAME TEXT [SECONDS]: waits until the saver's log holds TEXT.
e2e_wait_log() {
  e2e_wait_for "${3:-15}" grep -q -- "$2" "$E2E_TMP/$1.log" ||
    e2e_fail "$1: no '$2' in the log: $(cat "$E2E_TMP/$1.log")"
}

# e2e_saver_ends NAME [SECONDS]: the saver ends by itself with status 0.
e2e_saver_ends() {
  e2e_wait_for "${2:-5}" e2e_gone "$SAVER_PID" ||
    e2e_fail "$1 did not end the saver: $(tail -12 "$E2E_TMP/$1.log")"
  wait "$SAVER_PID" || e2e_fail "$1: exit status $?: $(tail -5 "$E2E_TMP/$1.log")"
}

E2E_VIRTUAL_POINTER=${E2E_VIRTUAL_POINTER:-$E2E_LINUX_BIN/poromeki-virtual-pointer}

# Headless sway has no input devices: e2e_pointer_start makes a virtual pointer that lives until
# e2e_pointer_stop; start it before the saver, so the saver has a pointer from its start.
# e2e_pointer COMMANDS... moves it (move DX DY, click, wait MS) and returns when that is done.
e2e_pointer_start() {
  local fifo="$E2E_TMP/pointer-$RANDOM"
  mkfifo "$fifo"
  exec {E2E_POINTER_FD}<>"$fifo"
  E2E_SPAWN_INPUT=/dev/fd/$E2E_POINTER_FD \
    e2e_spawn_logged_as_user "$E2E_TMP/pointer.log" "$E2E_VIRTUAL_POINTER" -
  E2E_POINTER_PID=$E2E_SPAWNED
}

e2e_pointer() {
  local before
  before=$(grep -c '^done$' "$E2E_TMP/pointer.log" || true)
  echo "$* wait 200" >&$E2E_POINTER_FD
  e2e_wait_for 20 e2e_pointer_done "$before" ||
    e2e_fail "the pointer helper did not do '$*': $(cat "$E2E_TMP/pointer.log")"
}

e2e_pointer_done() {
  [ "$(grep -c '^done$' "$E2E_TMP/pointer.log" || true)" -gt "$1" ]
}

e2e_pointer_stop() {
  echo quit >&$E2E_POINTER_FD
  exec {E2E_POINTER_FD}>&-
  wait "$E2E_POINTER_PID" || e2e_fail "the pointer helper failed: $(cat "$E2E_TMP/pointer.log")"
}

# e2e_key_until_end NAME WTYPE-ARGS...: types with wtype (a virtual keyboard that exists only
# while wtype runs), again every second or so, until the saver has ended (at most ten times).
e2e_key_until_end() {
  local name=$1 i
  shift
  for ((i = 0; i < 10; i++)); do
    e2e_as_user wtype -s 700 "$@" || true
    e2e_wait_for 1 e2e_gone "$SAVER_PID" && return 0
  done
  e2e_fail "$name: keys did not end the saver: $(tail -5 "$E2E_TMP/$name.log")"
}

# e2e_expect_output_clock NAME OUTPUT MODE CELL: a screenshot of OUTPUT shows the current time
# in layout MODE with cells of CELL pixels, the clock's origin at the top left.
e2e_expect_output_clock() {
  local png="$E2E_TMP/$1-$2.png" t0 t1 shown
  t0=$(date +%s)
  e2e_grim "$2" "$png" || e2e_fail "no screenshot of $2"
  t1=$(date +%s)
  shown=$("$E2E_READ_CLOCK" "$png" 0 0 "$4") || e2e_fail "cannot read $png"
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts "$3" "$t0" "$t1")" ||
    e2e_fail "$1: $2 shows '$shown' at $(date +%T)"
  echo "ok: $1: layout $3 on $2 (cells of $4 pixels): $shown"
}

# e2e_start_nested_sway COUNT [CONFIG-LINE...]: a second sway inside the first (which
# e2e_start_sway started), whose COUNT outputs WL-1, WL-2, ... are windows of the first: closing
# such a window takes the output away, as unplugging a screen does (headless outputs cannot be
# taken away). The inner sway becomes the one XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK
# name; E2E_OUTER_SWAYSOCK is the first one's.
e2e_start_nested_sway() {
  local count=$1
  shift
  local outer="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" dir="$E2E_TMP/runtime-inner"
  E2E_OUTER_SWAYSOCK=$SWAYSOCK
  mkdir -m 0700 "$dir"
  [ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$dir"
  local config="$E2E_TMP/sway-inner.config" line
  echo "xwayland disable" >"$config"
  for line in "$@"; do echo "$line" >>"$config"; done
  XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=$outer WLR_BACKENDS=wayland WLR_RENDERER=pixman \
    WLR_WL_OUTPUTS=$count e2e_spawn_logged_as_user "$E2E_TMP/sway-inner.log" sway -c "$config"
  local inner=$E2E_SPAWNED
  export XDG_RUNTIME_DIR=$dir
  unset WAYLAND_DISPLAY SWAYSOCK
  e2e_wait_for 20 e2e_sway_socket_ready ||
    e2e_fail "the inner sway did not start: $(tail -20 "$E2E_TMP/sway-inner.log")"
  E2E_SWAYS+=("$inner $SWAYSOCK")
  e2e_wait_for 20 e2e_sway_has_outputs_named WL- "$count" ||
    e2e_fail "the inner sway has not $count outputs"
}

e2e_sway_has_outputs_named() {
  [ "$(e2e_swaymsg -t get_outputs 2>/dev/null | grep -c "\"name\": \"$1")" -ge "$2" ]
}

# e2e_sway_focused NAME: sway's tree has a view named NAME, and it has the focus.
e2e_sway_focused() {
  e2e_swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("name") == sys.argv[1]:
        sys.exit(0 if n.get("focused") else 1)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}

e2e_sway_lost_output() {
  ! e2e_swaymsg -t get_outputs 2>/dev/null | grep -q "\"name\": \"$1\""
}

# e2e_expect_sharp_clock NAME OUTPUT MODE CELL: a screenshot of OUTPUT shows the current time in
# layout MODE with its origin at the top left, each lit cell a sharp copy of a sprite scaled to
# CELL pixels, and nothing lit anywhere else on the output (e2e_check_sharp_clock).
e2e_expect_sharp_clock() {
  local png="$E2E_TMP/$1-$2.png" t0 t1
  t0=$(date +%s)
  e2e_grim "$2" "$png" || e2e_fail "no screenshot of $2"
  t1=$(date +%s)
  e2e_check_sharp_clock "$1: $2" "$png" "$3" "$4" "$t0" "$t1"
}

# e2e_check_sharp_clock NAME PNG MODE CELL T0 T1: the screenshot PNG shows one of the times of
# e2e_clock_texts in layout MODE with its origin at the top left, each lit cell a sharp copy of a
# sprite scaled to CELL pixels, and nothing lit anywhere else.
e2e_check_sharp_clock() {
  local name=$1 png=$2 mode=$3 cell=$4 shown cells=26 stray
  # (the 12-hour clock's mark reaches into its 54th cell)
  case $mode in 1) cells=54 ;; 2) cells=39 ;; esac
  shown=$("$E2E_READ_CLOCK" --sharp "$png" 0 0 "$cell") ||
    e2e_fail "$name shows no sharp clock in $cell-pixel cells ('$shown')"
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts "$mode" "$5" "$6")" ||
    e2e_fail "$name shows '$shown' in $cell-pixel cells at $(date +%T)"
  stray=$(convert "$png" -fill black \
    -draw "rectangle 0,0 $((cells * cell - 1)),$((10 * cell - 1))" -format '%[fx:maxima]' info:)
  [ "$stray" = 0 ] || e2e_fail "$name: pixels lit outside the clock's $cells x 10 cells of $cell"
  echo "ok: $name shows '$shown' in sharp $cell-pixel cells and nothing else"
}

# e2e_check_moving_clock NAME OUTPUT MODE CELL: one screenshot of OUTPUT shows a sharp clock of
# the current time in layout MODE, in cells of CELL pixels, somewhere on a grid of cells across,
# and nothing lit outside its cells (no trace of where it was); sets X and Y (pixels) to its
# origin. Status 3 when no whole clock is on the output (it stands partly off it). The clock's
# height is found from the top lit row (a sprite's first lit row lies in the top half of its
# cell). The origin read may lie a cell left of the clock's own (a narrow first digit reads the
# same there): nothing may be lit outside its cells and one more, and the clock is whole when the
# cells from that origin lie on the output (at the right end of a bounce they reach its edge).
e2e_check_moving_clock() {
  local png="$E2E_TMP/$1-$2-$RANDOM.png" t0 t1 found cells=26
  case $3 in 1) cells=54 ;; 2) cells=39 ;; esac
  t0=$(date +%s)
  e2e_grim "$2" "$png" || e2e_fail "no screenshot of $2"
  t1=$(date +%s)
  found=$("$E2E_READ_CLOCK" "$png" find "$4") || return 3
  local fx top x y d dx text="" stray
  fx=$(head -1 <<<"$found" | cut -d' ' -f1)
  # What is found of a clock standing well off an edge (a few of its first characters, the rest
  # read as blanks) cannot be read sharp: not read.
  [ $((fx + $4)) -ge 0 ] && [ $((fx + (cells - 1) * $4)) -le "$(identify -format %w "$png")" ] ||
    return 3
  top=$(convert "$png" -format '%@' info: | sed 's/.*+//')
  for ((d = 0; d <= $4 / 2; d++)); do
    for dx in 0 -"$4" "$4"; do
      x=$(((fx + $4 / 2) / $4 * $4 + dx))
      y=$((top - $4 - d))
      text=$("$E2E_READ_CLOCK" --sharp "$png" "$x" "$y" "$4" 2>/dev/null) && break 2
      text=""
    done
  done
  [ -n "$text" ] || e2e_fail "$1: $2: the clock near $fx,$top is not sharp ($png)"
  stray=$(convert "$png" -fill black \
    -draw "rectangle $x,$y $((x + (cells + 1) * $4 - 1)),$((y + 10 * $4 - 1))" \
    -format '%[fx:maxima]' info:)
  [ "$stray" = 0 ] || e2e_fail "$1: $2: pixels lit outside the clock at $x,$y ($png)"
  # Partly off the output (its sharp cells seen, nothing else lit; what is seen may read as a
  # clock of another layout): not read.
  [ "$x" -ge 0 ] && [ $((x + cells * $4)) -le "$(identify -format %w "$png")" ] || return 3
  local shape='^..:..$'
  case $3 in 1) shape='^..:..:.. [AP]M$' ;; 2) shape='^..:..:..$' ;; esac
  [[ $text =~ $shape ]] || return 3
  grep -qxF -- "$text" <<<"$(e2e_clock_texts "$3" "$t0" "$t1")" ||
    e2e_fail "$1: $2 shows '$text' at $(date +%T)"
  X=$x
  Y=$y
}
