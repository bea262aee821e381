#!/usr/bin/env bash
# The program end to end on a real X display, driven from outside the process as a person
# would: Xvfb, farbidder-hall as a process of its own on 127.0.88.x, farbidder with a settings
# store of its own pointed at it; the password typed and the space bar pressed through X key
# events (xdotool), the menus used by their keys, the transactions list page read back from the
# rendered page through the X clipboard, then log-out and close.
#
#   run.sh FARBIDDER FARBIDDER_HALL SCREENSHOT_FOLDER
#
# Needs Xvfb, xdotool, xclip and ImageMagick's import (scripts/setup.sh); uses the first free
# display of :90 to :99. Exit code 0 when every step was seen.
set -euo pipefail

farbidder=$1
hall=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11session.sh
. "$here/x11session.sh"
x11_isolate "$0" "$@"

command -v xclip >/dev/null || x11_fail "xclip is not installed (bash scripts/setup.sh)"
command -v import >/dev/null || x11_fail "ImageMagick's import is not installed (bash scripts/setup.sh)"
work=$(mktemp -d)
trap 'x11_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"
rm -f "$shots"/*.png
x11_failure_shot=$shots/failure.png

step() { echo "== $*"; }

# The hall: the two clocks on addresses of their own, slow enough runs (from 15.00 down to 5.00,
# 40 ms a step) to press in, no floor buyers, so the buyer's press wins.
address=127.0.88
admin_port=8529
{
  for lot in 101 102 103 104 105 106; do
    echo "Kesta#1#D#1#$lot#Ar Mor##500#1500#Sole#2##Entier#30.0#3#SOL#1##E#######"
  done
  for lot in 201 202 203; do
    echo "Kesta#2#D#1#$lot#Bro Gozh##500#1500#Bar#1##Entier#12.5#2#BAR#1##E#######"
  done
} >"$work/lots.txt"
cat >"$work/hall.json" <<EOF
{
  "central": {"address": "$address.1", "multicastGroup": ""},
  "clocks": [
    {"clock": 1, "address": "$address.2", "downSpeedMs": 40, "startDelayMs": 1000,
     "lotPauseMs": 1500},
    {"clock": 2, "address": "$address.3", "downSpeedMs": 40, "startDelayMs": 1000,
     "lotPauseMs": 1500}
  ],
  "dataServer": {"address": "$address.1"},
  "lists": {"address": "$address.1"},
  "floorBuyers": {"count": 0},
  "catalogue": "$work/lots.txt",
  "admin": {"address": "$address.1", "port": $admin_port}
}
EOF
hall_log=$work/hall.log
admin() { x11_admin "$address.1" "$admin_port" "$1"; }

step "virtual display"
x11_start_display 90 99 "$work/xvfb.log"
echo "display $DISPLAY"

step "farbidder-hall on $address.x"
"$hall" --config "$work/hall.json" </dev/null >"$hall_log" 2>&1 &
x11_started $!
x11_log_line 15 "$hall_log" "admin commands on" >/dev/null

step "farbidder, settings of ACH1001 in a folder of its own"
x11_write_settings "$work/config" "$address.1" ACH1001 2
client_log=$work/farbidder.log
# A runtime folder of its own: a copy of the client already running for this user keeps its
# single-instance lock in his.
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" FARBIDDER_LOG_DIR="$work/logs" \
  QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "$farbidder" </dev/null >"$client_log" 2>&1 &
client=$!
x11_started "$client"

step "password typed on the log-in form"
form=$(x11_window 30 '^Settings')
x11_focus "$form"
xdotool type --delay 40 maree
xdotool key Return
x11_log_line 30 "$hall_log" "log-in of ACH1001 .* accepted"
x11_log_line 15 "$hall_log" "gateway 1: ACH1001 joined"
main=$(x11_window 10 '^Farbidder [0-9.]+')

step "a lot of clock 1 bought with the space bar"
bought=""
for attempt in 1 2 3; do
  lots=$(grep -c "clock 1: lot [0-9]*:" "$hall_log" || true)
  x11_wait 30 "new lot on clock 1" \
    bash -c "(( \$(grep -c 'clock 1: lot [0-9]*:' '$hall_log') > $lots ))"
  lot=$(grep "clock 1: lot [0-9]*:" "$hall_log" | tail -1 | sed -E 's/.*clock 1: lot ([0-9]+):.*/\1/')
  # The clock starts running a second after the lot is shown.
  sleep 1.8
  x11_focus "$main"
  x11_hold_space 0.5
  if x11_wait 25 "end of lot $lot" grep -Eq "clock 1: lot $lot (sold|withdrawn)" "$hall_log" &&
    grep -q "clock 1: lot $lot sold to 1001 " "$hall_log"; then
    bought=$lot
    break
  fi
  echo "attempt $attempt: lot $lot not bought, once more"
done
[ -n "$bought" ] || x11_fail "no lot bought with the space bar in 3 attempts (see $hall_log)"
grep -m1 "press of 1001 (ACH1001)" "$hall_log" || x11_fail "the hall's log names no press of ACH1001"
grep -m1 "clock 1: lot $bought sold to 1001" "$hall_log"
sleep 0.5
x11_screenshot "$shots/clock-1-bought.png"

step "clock 2 from the Clock change menu"
x11_focus "$main"
xdotool key alt+c
sleep 0.3
# Opened by its key, the menu has its first item (clock 1) highlighted.
xdotool key Down Return
x11_log_line 15 "$hall_log" "ACH1001 moves from clock 1 to clock 2"
x11_log_line 15 "$hall_log" "gateway 2: ACH1001 joined"
sleep 1.5
x11_screenshot "$shots/clock-2.png"

step "transactions list page from the Lists menu"
page=$(x11_open_transactions "$main")
echo "list page window: $(xdotool getwindowname "$page")"
# The page is shown by the list pages' program, which the client started for it.
lists=$(x11_child "$client" farbidder-lists)
[ -n "$lists" ] || x11_fail "no farbidder-lists under the client"

# What the hall serves for that page, as a cross-check of what the browser shows.
url="http://$address.1:8080/lists/list.asp?Auction=TAV&BuyCode1=1001&BuyCode2=1001&Language=EN"
url+="&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Liste%20Transactions"
served=$(x11_http_get "$url" | sed -e 's/<[^>]*>/ /g')
grep -q "$bought" <<<"$served" || x11_fail "the hall's transactions page does not list lot $bought"

# The rendered page's text, selected and copied in the browser by keys, read from the clipboard.
rendered=""
deadline=$((SECONDS + 30))
while :; do
  x11_focus "$page"
  eval "$(xdotool getwindowgeometry --shell "$page")"
  xdotool mousemove --window "$page" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  rendered=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  grep -q "$bought" <<<"$rendered" && break
  ((SECONDS < deadline)) || x11_fail "the rendered transactions page shows no lot $bought: '$rendered'"
  sleep 0.5
done
echo "rendered page lists lot $bought: $(grep -m1 "$bought" <<<"$rendered")"
# A click below the table lets go of the selection before the picture.
xdotool mousemove --window "$page" $((WIDTH / 2)) $((HEIGHT - 20)) click 1 mousemove 0 0
sleep 0.3
x11_screenshot "$shots/transactions.png" "$page"
x11_screenshot "$shots/screen-with-list.png"

step "log-out"
admin "close 2" >/dev/null
x11_focus "$main"
x11_wait 15 "log-out enabled (clock 2 closed)" grep -q "clock 2: auction closed" "$hall_log"
sleep 0.5
xdotool key alt+i
sleep 0.3
xdotool key o
x11_log_line 15 "$hall_log" "ACH1001 logged out"
sleep 0.3
x11_screenshot "$shots/logged-out.png"

step "close"
x11_focus "$main"
xdotool key alt+i
sleep 0.3
xdotool key c
x11_wait_exit 15 "$client" "farbidder ending after Close"
status=0
wait "$client" || status=$?
[ "$status" = 0 ] || x11_fail "farbidder ended with $status (see $client_log)"
# The list page still open went with the client.
x11_wait_exit 5 "$lists" "end of farbidder-lists with the client"

echo "screenshots in $shots:"
ls "$shots"
