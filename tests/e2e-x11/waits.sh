#!/usr/bin/env bash
# The program's waits on a real X display, driven from outside as a person would (X key events
# through xdotool), against farbidder-hall on 127.0.101.x:
#   1. while logged out, a clock chosen from the "Clock change" menu changes nothing on the screen
#      and nothing reaches the hall;
#   2. Escape on the progress form while the log-in waits for a join answer gives the log-in up,
#      and "Close" then ends the program (with 0);
#   3. a relogin request while the log-in waits for the data server logs the buyer in once again,
#      never a log-in inside a log-in.
#
#   waits.sh FARBIDDER FARBIDDER_HALL SCREENSHOT_FOLDER
#
# Needs Xvfb, xdotool and ImageMagick's import and compare (scripts/setup.sh); uses the first free
# display of :90 to :99. Exit code 0 when every step was seen.
set -euo pipefail

farbidder=$1
hall=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11session.sh
. "$here/x11session.sh"
x11_isolate "$0" "$@"

command -v compare >/dev/null || x11_fail "ImageMagick's compare is not installed (bash scripts/setup.sh)"
work=$(mktemp -d)
trap 'x11_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"
rm -f "$shots"/*.png
x11_failure_shot=$shots/failure.png

step() { echo "== $*"; }

# The hall, whose log-in responses name a data server on .9: a listener there takes the
# connection and never greets, so a log-in waits for it.
address=127.0.101
admin_port=8529
for lot in 101 102 103 104 105 106; do
  echo "Kesta#1#D#1#$lot#Ar Mor##500#1500#Sole#2##Entier#30.0#3#SOL#1##E#######"
done >"$work/lots.txt"
cat >"$work/hall.json" <<EOF
{
  "central": {"address": "$address.1", "multicastGroup": ""},
  "clocks": [
    {"clock": 1, "address": "$address.2", "downSpeedMs": 40, "startDelayMs": 1000,
     "lotPauseMs": 1500},
    {"clock": 2, "address": "$address.3", "downSpeedMs": 40, "startDelayMs": 1000,
     "lotPauseMs": 1500}
  ],
  "dataServer": {"address": "$address.1", "publicAddress": "$address.9:9000",
                 "privateAddress": "$address.9:9000"},
  "lists": {"address": "$address.1"},
  "floorBuyers": {"count": 0},
  "catalogue": "$work/lots.txt",
  "admin": {"address": "$address.1", "port": $admin_port}
}
EOF
hall_log=$work/hall.log
admin() { x11_admin "$address.1" "$admin_port" "$1"; }

# A data server that takes connections and never answers.
mute_data_server() {
  python3 -c '
import socket, sys, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((sys.argv[1], 9000))
server.listen(8)
lines = []
while True:
    lines.append(server.accept()[0])
' "$address.9" &
  x11_started $!
  mute=$!
}

# farbidder with the settings of ACH1001 in English; its standard error in LOG.
start_client() {
  local log=$1
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" FARBIDDER_LOG_DIR="$work/logs" \
    QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "$farbidder" </dev/null >"$log" 2>&1 &
  client=$!
  x11_started "$client"
}

# The password typed on the log-in form, connect pressed.
log_in() {
  local form
  form=$(x11_window 30 '^Settings')
  x11_focus "$form"
  xdotool type --delay 40 maree
  xdotool key Return
}

# A command of the main window's File menu by its key.
file_menu() {
  x11_focus "$main"
  xdotool key alt+i
  sleep 0.3
  xdotool key "$1"
}

# The visible windows titled "Farbidder" (the progress form, a box), the main window left out
# (xdotool matches names in any case, and the main window is "FARBIDDER" until connected).
dialogs() {
  xdotool search --onlyvisible --name '^Farbidder$' 2>/dev/null | grep -vx "$main" || true
}

# dialog SECONDS: the first such window, waiting for it.
dialog() {
  local deadline=$((SECONDS + $1)) id
  while :; do
    id=$(dialogs | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    ((SECONDS < deadline)) || x11_fail "no progress form or box within $1 s"
    sleep 0.1
  done
}

# Waits for the client to end by itself; fails unless it ended with 0.
expect_end() {
  x11_wait_exit 15 "$client" "$1"
  local status=0
  wait "$client" || status=$?
  [ "$status" = 0 ] || x11_fail "farbidder ended with $status"
}

step "virtual display"
x11_start_display 90 99 "$work/xvfb.log"
echo "display $DISPLAY"

step "farbidder-hall on $address.x"
"$hall" --config "$work/hall.json" </dev/null >"$hall_log" 2>&1 &
x11_started $!
x11_log_line 15 "$hall_log" "admin commands on" >/dev/null
x11_write_settings "$work/config" "$address.1" ACH1001 2

step "logged out, a clock chosen from the menu changes nothing"
start_client "$work/farbidder-1.log"
form=$(x11_window 30 '^Settings')
x11_focus "$form"
xdotool key Escape
main=$(x11_window 10 '^Farbidder')
sleep 1
x11_screenshot "$shots/logged-out-before-clock.png" "$main"
x11_focus "$main"
xdotool key alt+c
sleep 0.3
xdotool key Return
sleep 2
x11_screenshot "$shots/logged-out-after-clock.png" "$main"
changed=$(compare -metric AE "$shots/logged-out-before-clock.png" \
  "$shots/logged-out-after-clock.png" null: 2>&1 || true)
echo "pixels changed by the clock chosen: $changed"
[ "${changed%% *}" -lt 50 ] 2>/dev/null ||
  x11_fail "choosing a clock while logged out changed $changed pixels of the main window"
! grep -q "ACH1001" "$hall_log" || x11_fail "the hall heard of ACH1001 while he was logged out"

step "Escape on the progress form gives the log-in up, Close ends the program"
admin "fault join ACH1001 on" >/dev/null
file_menu i
log_in
x11_log_line 15 "$hall_log" "join of ACH1001 left unanswered"
progress=$(dialog 10)
x11_screenshot "$shots/progress-form.png"
x11_focus "$progress"
xdotool key Escape
x11_wait 10 "progress form gone" eval '[ -z "$(dialogs)" ]'
sleep 0.5
x11_screenshot "$shots/log-in-given-up.png"
file_menu c
expect_end "farbidder ending after Close, the log-in given up"
admin "fault clear" >/dev/null

step "a relogin request while the log-in waits for the data server"
mute_data_server
start_client "$work/farbidder-2.log"
log_in
x11_log_line 30 "$hall_log" "log-in of ACH1001 .* accepted" >/dev/null
main=$(x11_window 10 '^Farbidder [0-9.]+')
sleep 0.5
admin "relogin ACH1001" >/dev/null
x11_log_line 15 "$hall_log" "ACH1001 logged out" >/dev/null
# The data server is gone by the next log-in: it is told at once.
kill "$mute"
log_in
x11_wait 30 "a second accepted log-in" \
  bash -c "(( \$(grep -c 'log-in of ACH1001 .* accepted' '$hall_log') == 2 ))"
box=$(dialog 15)
x11_screenshot "$shots/logged-in-again.png"
x11_focus "$box"
xdotool key Return
sleep 1
(($(grep -c "log-in of ACH1001" "$hall_log") == 2)) ||
  x11_fail "not two log-ins: $(grep "log-in of ACH1001" "$hall_log")"
! grep -q "Recursive call" "$work/farbidder-2.log" ||
  x11_fail "a log-in ran inside another: $(grep "Recursive call" "$work/farbidder-2.log")"
x11_log_line 15 "$hall_log" "gateway 1: ACH1001 joined" >/dev/null

step "close"
admin "close 1" >/dev/null
admin "close 2" >/dev/null
x11_wait 15 "clock 1 closed" grep -q "clock 1: auction closed" "$hall_log"
sleep 0.5
file_menu c
expect_end "farbidder ending after Close"

echo "screenshots in $shots:"
ls "$shots"
