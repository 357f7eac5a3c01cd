#!/usr/bin/env bash
# The command-line modes of poromeki.scr under Wine besides full screen and preview: "/c", "/c:N"
# and the empty command line open the configuration dialog; "/a", an unknown switch and a preview
# without a valid window end at once with no window. Also: another window taking the activation
# from the full-screen saver closes it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

e2e_start_xvfb 1024x768x24
e2e_wine_prefix
win_settings 3 5 0 0 1

dialog() { xdotool search --onlyvisible --name '^ポロメキ設定$' 2>/dev/null | head -n 1; }
launcher_ended() { ! kill -0 "$WIN_LAUNCHER" 2>/dev/null; }

for args in "/c" "/C:0" ""; do
  if [ -n "$args" ]; then win_start "$WIN_SCR" "$args"; else win_start "$WIN_SCR"; fi
  e2e_wait_for 30 bash -c "[ -n \"\$(xdotool search --onlyvisible --name '^ポロメキ設定$' 2>/dev/null)\" ]" ||
    e2e_fail "'$args' did not open the configuration dialog"
  # The dialog shows no sign of being ready for keys (with no window manager on Xvfb, the X
  # focus stays on the pointer's window): a second for its message loop to start.
  sleep 1
  xdotool key --window "$(dialog)" Escape
  e2e_wait_for 15 launcher_ended || e2e_fail "the dialog of '$args' did not end with Escape"
  echo "'$args' opened the configuration dialog"
done

for args in "/a" "/x" "/p 0" "/p 4294967296" "/p 123456"; do
  win_start "$WIN_SCR" $args
  e2e_wait_for 30 launcher_ended || e2e_fail "'$args' did not end by itself"
  echo "'$args' ended with nothing to do"
done

# Deactivation: a window of another program comes to the front.
xdotool mousemove 900 700
win_start "$WIN_SCR" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the saver did not start"
# Its window is up and active once it has drawn the clock.
e2e_wait_for 30 win_lit || e2e_fail "the saver drew nothing"
win_start "$WIN_BIN/preview-parent.exe" 'C:\parent.txt'
e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "losing the activation did not close the saver"
echo "PASS: command-line modes and deactivation"
