#!/usr/bin/env bash
# The about area's links in the configuration dialog of poromeki.scr: a single click opens the
# home page or "mailto:" with the shown address through the shell, a double click opens it once,
# and clicks elsewhere open nothing. A stub registered for http and mailto in the Wine prefix
# stands in for the browser and the mail program and notes what it was asked to open.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"

stub=$(winepath -w "$DIALOG_BIN/url-stub.exe" 2>/dev/null)
stub=${stub//\\/\\\\}
{
  printf 'REGEDIT4\r\n\r\n'
  for scheme in http mailto; do
    printf '[-HKEY_CLASSES_ROOT\\%s\\shell]\r\n\r\n' "$scheme"
    printf '[HKEY_CLASSES_ROOT\\%s]\r\n@="URL:%s"\r\n"URL Protocol"=""\r\n\r\n' "$scheme" "$scheme"
    printf '[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n@="%s %%1"\r\n\r\n' "$scheme" "$stub"
  done
} >"$E2E_TMP/stub.reg"
wine regedit /S "$(winepath -w "$E2E_TMP/stub.reg" 2>/dev/null)" 2>/dev/null
wineserver -w
log="$E2E_TMP/opened.log"
export POROMEKI_URL_LOG
POROMEKI_URL_LOG=$(winepath -w "$log" 2>/dev/null)

# Returns the lines the stub wrote, once every process it started has ended.
opened() {
  wineserver -w
  if [ -f "$log" ]; then tr -d '\r' <"$log" | sort; fi
}

dialog_case "one click on each link" "1 5 1 1 1"
dialog_run "$out" text:1009 text:1010 linkclick:1009 linkclick:1010 cancel
dialog_expect "$out" <<'END'
text 1009 "http://poromeki.example/"
text 1010 "pimo@poromeki.example"
exit 0
END
diff -u - <(opened) <<'END' || e2e_fail "one click each: the shell was not asked once per link"
http://poromeki.example/
mailto:pimo@poromeki.example
END

dialog_case "a double click opens once, other clicks open nothing" "1 5 1 1 1"
rm -f "$log"
dialog_run "$out" linkdouble:1009 linkdouble:1010 click:1013 click:1000 set:1002:7 cancel
dialog_expect "$out" <<'END'
exit 0
END
diff -u - <(opened) <<'END' || e2e_fail "double click: not exactly one opening per link"
http://poromeki.example/
mailto:pimo@poromeki.example
END

echo "PASS"
