#!/usr/bin/env bash
# The screen saver at any DPI under Wine (Windows' display scale is LogPixels in the prefix):
# - its manifest, read back from the built program: per-monitor aware (v2, then v1), common
#   controls 6, and no requested execution level (file virtualization stays on);
# - full screen at 96, 144, 192 and 288 DPI: the screenshot reads back as the current time with
#   32-, 64-, 64- and 96-pixel cells (the sprites scaled by DPI / 96 rounded, halves up), each lit
#   cell an exact whole-factor copy of a sprite;
# - the preview at 192 DPI: its window's DPI scales its cells too (64 pixels, as its counting
#   build reports: Wine shows nothing drawn into another process's window).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

e2e_start_xvfb 2560x1024x24  # 26 cells of 96 pixels across, 10 down
e2e_wine_prefix

echo "-- the manifest in the program"
manifest=$E2E_TMP/manifest.txt
wine "$WIN_BIN/dialog-driver.exe" resource "$(winepath -w "$WIN_SCR" 2>/dev/null)" 24 1 \
  >"$manifest" 2>/dev/null || e2e_fail "no manifest resource (type 24, id 1) in the program"
head -1 "$manifest"
python3 - "$manifest" <<'PY' || e2e_fail "the manifest does not say what it should"
import sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], "rb").read()
head, _, body = data.partition(b"\n")
assert head.startswith(b"resource type=24 id=1 "), head
assert not body.startswith(b"resource "), "more than one manifest"
root = ET.fromstring(body)
v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
def one(path):
    found = root.findall(path)
    assert len(found) == 1, (path, found)
    return found[0].text.strip()
settings = f"{v3}application/{v3}windowsSettings/"
aware = one(settings + "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
awareness = one(settings + "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")
assert aware.lower() == "true/pm", aware
choices = [a.strip().lower() for a in awareness.split(",")]
assert choices == ["permonitorv2", "permonitor"], awareness
ids = root.findall(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")
controls = [i for i in ids if i.get("name") == "Microsoft.Windows.Common-Controls"]
assert len(controls) == 1 and controls[0].get("version") == "6.0.0.0", ids
assert controls[0].get("publicKeyToken") == "6595b64144ccf1df"
levels = [e for e in root.iter()
          if e.tag.endswith("trustInfo") or e.tag.endswith("requestedExecutionLevel")]
assert not levels, "an execution level turns file virtualization off"
print(f"manifest: dpiAware {aware}, dpiAwareness {awareness}, common controls 6, no trustInfo")
PY

# set_dpi N: the display scale the next programs of the prefix start with.
set_dpi() {
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n' \
    "$1" >"$E2E_TMP/dpi.reg"
  wine regedit /S "$(winepath -w "$E2E_TMP/dpi.reg" 2>/dev/null)" 2>/dev/null
  wineserver -w
}

# The hours-and-minutes layout standing still at the top-left corner.
win_settings 3 5 0 0 1
for dpi_cell in 96:32 144:64 192:64 288:96; do
  dpi=${dpi_cell%:*} cell=${dpi_cell#*:}
  set_dpi "$dpi"
  win_start "$WIN_SCR" /s
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "$dpi dpi: the saver did not start"
  shot=$E2E_TMP/dpi$dpi.png
  ok=0 seen=""
  for attempt in $(seq 1 40); do
    before=$(date +%s)
    win_shot "$shot"
    after=$(date +%s)
    text=$("$WIN_TOOLS/poromeki-read-clock" --cell "$cell" "$shot" 0 0 2>/dev/null) || text="?"
    seen="$seen|$text"
    for t in $(seq "$before" $((after + 1))); do
      [ "$text" = "$(win_clock_text 3 "$t")" ] && ok=1
    done
    [ $ok = 1 ] && break
    sleep 0.25
  done
  [ $ok = 1 ] || e2e_fail "$dpi dpi: no clock of $cell-pixel cells (read: $seen)"
  "$WIN_TOOLS/poromeki-read-clock" --sharp --cell "$cell" "$shot" 0 0 >/dev/null ||
    e2e_fail "$dpi dpi: cells that are no exact copy of a sprite"
  # Read with any other cell size, the picture is no clock.
  for other in 32 64 96; do
    [ "$other" = "$cell" ] && continue
    [ "$("$WIN_TOOLS/poromeki-read-clock" --cell "$other" "$shot" 0 0)" != "$text" ] ||
      e2e_fail "$dpi dpi: the clock reads with $other-pixel cells too"
  done
  echo "$dpi dpi: '$text' in sharp $cell-pixel cells"
  wineserver -k
  e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "$dpi dpi: the saver did not end"
done

echo "-- the preview at 192 dpi"
set_dpi 192
handle_file=$WINEPREFIX/drive_c/parent.txt
win_start "$WIN_BIN/preview-parent.exe" 'C:\parent.txt'
e2e_wait_for 30 test -s "$handle_file" || e2e_fail "the preview parent did not start"
parent=$(tr -d '\r\n' <"$handle_file")
export POROMEKI_GDI_COUNT_FILE='C:\gdi-count.txt'
counts=$WINEPREFIX/drive_c/gdi-count.txt
win_start "$WIN_BIN/poromeki-gdi-count.scr" /p "$parent"
has_cell() { [ -s "$counts" ] && grep -q ' cell [0-9]' "$counts"; }
e2e_wait_for 30 has_cell || e2e_fail "the preview did not tick: $(cat "$counts" 2>/dev/null)"
preview_cell=$(tr -d '\r' <"$counts" | sed -n 's/.* cell \([0-9]*\).*/\1/p')
[ "$preview_cell" = 64 ] || e2e_fail "the preview at 192 dpi draws $preview_cell-pixel cells"
echo "the preview at 192 dpi: 64-pixel cells"
touch "$handle_file.quit"
e2e_wait_for 15 win_gone poromeki-gdi-count.scr || e2e_fail "the preview outlived its parent"
echo "PASS: crisp at every DPI"
