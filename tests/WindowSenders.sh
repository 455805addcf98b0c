#!/usr/bin/env bash
# No window's request goes through a sender that drops it while its link is down: the windows reach the
# data server and the market broker only through the windows' session face (src/sessions/ScreenSession.h),
# whose requests wait for the link or tell the window that they were not sent. The shell's files that
# start, log into and stop the sessions are the exception. Names each include of such a sender in the
# windows' folders and exits 1 when there is one.
#   bash tests/WindowSenders.sh <project>
set -euo pipefail
cd "$1"
windows=(src/uikit src/gridkit src/listscreens src/webview src/charts src/trading src/msgforms src/shell)
senders='#include "sessions/(ProtoClient|MQTTClient|ClientCore)\.h"'
sessionsOwners='^src/shell/(MainForm|Startup|LoginFormEx)\.cpp:'
found=$(grep -rnE "$senders" "${windows[@]}" | grep -vE "$sessionsOwners" || true)
if [ -n "$found" ]; then
  echo "a window includes a sender that drops its requests while the link is down; ask ScreenSession():" >&2
  echo "$found" >&2
  exit 1
fi
