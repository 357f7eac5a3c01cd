#!/usr/bin/env bash
# The Wayland saver under headless GNOME Shell (no layer shell, no server-side decorations), two
# monitors side by side: -fullscreen puts a full-screen toplevel on each monitor, each showing the
# clock (read back from the Shell's screenshot, sharp, nothing else lit; the glyphs in
# subsurfaces over a stretched black buffer), and a pointer move or a
# key of Mutter's remote desktop ends it; -window gets libdecor's title bar, whose close button,
# clicked with the remote-desktop pointer, ends it with status 0.
set -euo pipefail
source "$(dirname "$0")/gnome_lib.sh"
e2e_gnome_session "$@"
e2e_start_gnome_shell 1280x720 1024x768
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1
e2e_gnome_pointer_start
e2e_gnome_pointer_to 1000 700  # out of the way; the saver starts after it moved

# e2e_gnome_clock NAME X Y W H: the region of a screenshot taken now shows the clock (32-pixel
# cells) at its top left and nothing else.
e2e_gnome_clock() {
  local t0 t1
  t0=$(date +%s)
  e2e_gnome_screenshot "$E2E_TMP/$1.png" || e2e_fail "no screenshot"
  t1=$(date +%s)
  convert "$E2E_TMP/$1.png" -crop "$4x$5+$2+$3" +repage "$E2E_TMP/$1-crop.png"
  e2e_check_sharp_clock "$1" "$E2E_TMP/$1-crop.png" 3 32 "$t0" "$t1"
}

e2e_start_saver full -fullscreen --settings "$ini"
e2e_wait_log full "first tick"
# Mutter offers the viewporter: the black is a small stretched buffer, the clock's glyphs subsurfaces.
e2e_wait_log full "buffers: the clock's glyphs in subsurfaces"
e2e_wait_log full "output at 0,0, scale 1: one full-screen toplevel (xdg-shell)"
e2e_wait_log full "output at 1280,0, scale 1: one full-screen toplevel (xdg-shell)"
e2e_wait_log full "surface 1280x720 at scale 1 (buffer 1280x720), xdg-shell, full screen"
e2e_wait_log full "surface 1024x768 at scale 1 (buffer 1024x768), xdg-shell, full screen"
sleep 1
e2e_gnome_clock full-first 0 0 1280 720
e2e_gnome_clock full-second 1280 0 1024 768
# Its closing rules under GNOME: a drift of 2 pixels does not end it, a move of 10 does.
e2e_gnome_pointer move 2 0 wait 300 move -2 0
sleep 0.5
e2e_alive "$SAVER_PID" || e2e_fail "a 2-pixel drift ended it: $(tail -3 "$E2E_TMP/full.log")"
e2e_gnome_pointer move 10 0
e2e_saver_ends full
grep -q "ending: a pointer move" "$E2E_TMP/full.log" ||
  e2e_fail "ended for another reason: $(tail -3 "$E2E_TMP/full.log")"
echo "ok: a pointer move ended -fullscreen"
# A key: the remote desktop's keyboard comes with its first key, so it is made before the saver
# starts (a seat that gains a keyboard only then has missed that key).
e2e_gnome_pointer key 42
e2e_start_saver key -fullscreen --settings "$ini"
e2e_wait_log key "first tick"
e2e_wait_log key "seat: keyboard"
sleep 0.5
e2e_gnome_pointer key 30
e2e_saver_ends key
grep -q "ending: a key" "$E2E_TMP/key.log" || e2e_fail "ended for another reason: $(tail -3 "$E2E_TMP/key.log")"
echo "ok: a key ended -fullscreen"

e2e_start_saver window -window --settings "$ini"
e2e_wait_log window "decorations: libdecor's own (no xdg-decoration)"
e2e_wait_log window "first tick"
sleep 1
# The frame (title bar and content) as the Shell places it, and the content's size as drawn.
frame=$(e2e_gnome_value 'global.get_window_actors().map(a => a.meta_window).filter(w => w.get_wm_class() === "io.github.poromeki.Poromeki").map(w => { const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height].join(" "); }).join()') ||
  e2e_fail "no poromeki window in the Shell"
read -r fx fy fw fh <<<"$frame"
content=$(grep -o 'surface [0-9]*x[0-9]* ' "$E2E_TMP/window.log" | tail -1 | cut -d' ' -f2)
cw=${content%x*} ch=${content#*x}
title=$((fh - ch))
[ "$cw" -eq "$fw" ] && [ "$title" -ge 16 ] && [ "$title" -le 64 ] ||
  e2e_fail "frame $frame around content $content: no title bar above it"
e2e_gnome_clock window-content "$fx" $((fy + title)) "$cw" "$ch"
convert "$E2E_TMP/window-content.png" -crop "${fw}x$title+$fx+$fy" +repage "$E2E_TMP/title.png"
[ "$(convert "$E2E_TMP/title.png" -format '%[fx:maxima > 0 && minima < maxima]' info:)" = 1 ] ||
  e2e_fail "the title bar is blank"
echo "ok: libdecor's title bar of ${fw}x$title above the clock's ${content}"
# The close button: the last of the title bar's buttons, at its right end.
e2e_gnome_pointer_to $((fx + fw - 16)) $((fy + title / 2))
e2e_gnome_pointer click
e2e_saver_ends window 10
grep -q "ending: the close request" "$E2E_TMP/window.log" ||
  e2e_fail "ended for another reason: $(tail -3 "$E2E_TMP/window.log")"
echo "ok: the title bar's close button ended -window"
