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

dialog_url_stub

dialog_case "one click on each link" "1 5 1 1 1"
dialog_run "$out" text:1009 text:1010 linkclick:1009 linkclick:1010 cancel
dialog_expect "$out" <<'END'
text 1009 "http://poromeki.example/"
text 1010 "pimo@poromeki.example"
exit 0
END
diff -u - <(dialog_opened) <<'END' || e2e_fail "one click each: the shell was not asked once per link"
http://poromeki.example/
mailto:pimo@poromeki.example
END

dialog_case "a double click opens once, other clicks open nothing" "1 5 1 1 1"
rm -f "$DIALOG_URL_LOG"
dialog_run "$out" linkdouble:1009 linkdouble:1010 click:1013 click:1000 set:1002:7 cancel
dialog_expect "$out" <<'END'
exit 0
END
diff -u - <(dialog_opened) <<'END' || e2e_fail "double click: not exactly one opening per link"
http://poromeki.example/
mailto:pimo@poromeki.example
END

echo "PASS"
