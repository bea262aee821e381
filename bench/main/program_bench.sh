#!/usr/bin/env bash
# The program's start-up time and memory on a virtual X display, each beside a bare Qt widgets
# program started the same way (docs/performance.md, "The program"):
#   - start-up: from the exec to the first paint of the main window and of the log-in form
#     (shown by the start timer half a second after the main window), against the first paint of
#     the baseline's window; RUNS starts each (default 15);
#   - memory: the client logged in to farbidder-hall and following a running clock, then with
#     the transactions list page open (shown by farbidder-lists, the client's child), then with
#     that page closed again, against the baseline's window alone and with a browser view of
#     the same page. VmRSS of the process itself, and RSS and PSS (shared pages counted
#     by their share) of the process with its helper processes (the browser's).
#
#   program_bench.sh FARBIDDER FARBIDDER_HALL LAUNCH BASELINE BASELINE_WEB [RUNS]
set -euo pipefail
farbidder=$1
hall=$2
launch=$3
baseline=$4
baseline_web=$5
runs=${6:-15}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/e2e-x11/x11session.sh
. "$here/../../tests/e2e-x11/x11session.sh"
x11_isolate "$here/program_bench.sh" "$@"
work=$(mktemp -d)
trap 'x11_cleanup; rm -rf "$work"' EXIT
x11_start_display 90 99 "$work/xvfb.log"
export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 FARBIDDER_LOG_DIR="$work/logs"
echo "display $DISPLAY, $(nproc) cores; Qt $(qtpaths6 --qt-version 2>/dev/null || echo '?')"

echo "== start-up, exec to first paint, $runs starts each"
XDG_CONFIG_HOME="$work/fresh" "$launch" "$runs" frmStartup -- "$farbidder" | grep '^median'
"$launch" "$runs" baseline -- "$baseline" | grep '^median' | sed 's/baseline/baseline (widgets)/'
"$launch" "$runs" baseline -- "$baseline_web" | grep '^median' | sed 's/baseline/baseline (widgets, WebEngine linked)/'

# kB figures of a process: its VmRSS (anonymous, file-backed), then RSS and PSS of the tree of it
# and its descendants.
descendants() {
  local child
  for child in $(awk -v parent="$1" '$4 == parent { print $1 }' /proc/[0-9]*/stat 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
memory() {
  local rss tree_rss=0 tree_pss=0 pid
  rss=$(awk '/^VmRSS:/ { rss = $2 } /^RssAnon:/ { anon = $2 } /^RssFile:/ { file = $2 }
             END { printf "%6d kB (%6d, %6d)", rss, anon, file }' "/proc/$1/status")
  for pid in "$1" $(descendants "$1"); do
    tree_rss=$((tree_rss + $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)))
    tree_pss=$((tree_pss + $(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  printf '%-50s %s %8d kB %8d kB\n' "$2" "$rss" "$tree_rss" "$tree_pss"
}

echo "== memory: VmRSS (anonymous, file-backed) of the process, RSS and PSS with its helpers"
address=127.0.89
cat >"$work/hall.json" <<EOF
{"central": {"address": "$address.1", "multicastGroup": ""},
 "clocks": [{"clock": 1, "address": "$address.2"}, {"clock": 2, "address": "$address.3"}],
 "dataServer": {"address": "$address.1"}, "lists": {"address": "$address.1"},
 "admin": {"address": "$address.1", "port": 8529}}
EOF
"$hall" --config "$work/hall.json" </dev/null >"$work/hall.log" 2>&1 &
x11_started $!
x11_log_line 15 "$work/hall.log" "admin commands on" >/dev/null
x11_write_settings "$work/config" "$address.1" ACH1001 2
XDG_CONFIG_HOME="$work/config" "$farbidder" </dev/null >"$work/farbidder.log" 2>&1 &
client=$!
x11_started "$client"
x11_focus "$(x11_window 30 '^Settings')"
xdotool type --delay 40 maree
xdotool key Return
x11_log_line 30 "$work/hall.log" "gateway 1: ACH1001 joined" >/dev/null
main=$(x11_window 10 '^Farbidder [0-9.]+')
# A few lots on the screen, the clock running.
sleep 15
memory "$client" "farbidder, clock screen up"
page=$(x11_open_transactions "$main")
lists=$(x11_child "$client" farbidder-lists)
sleep 8
memory "$client" "farbidder, transactions list page open"
# The page closed from its File menu: the list pages' program ends and gives its memory back.
x11_focus "$page"
xdotool mousemove --window "$page" 18 8 click 1
sleep 0.5
xdotool key Down Return
x11_wait_exit 15 "$lists" "end of farbidder-lists after its last page closed"
sleep 2
memory "$client" "farbidder, list page closed again"
end_process() {
  kill -TERM "$1" 2>/dev/null || true
  x11_wait_exit 10 "$1" "end of $2"
  wait "$1" 2>/dev/null || true
}
end_process "$client" farbidder

for program in "$baseline" "$baseline_web"; do
  "$program" >/dev/null 2>&1 &
  bare=$!
  x11_started "$bare"
  sleep 5
  memory "$bare" "$(basename "$program"), one window"
  end_process "$bare" baseline
done
url="http://$address.1:8080/lists/list.asp?Auction=TAV&BuyCode1=1001&BuyCode2=1001&Language=EN"
url+="&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Liste%20Transactions"
"$baseline_web" "$url" >/dev/null 2>&1 &
bare=$!
x11_started "$bare"
sleep 8
memory "$bare" "$(basename "$baseline_web"), and the page in a view"
