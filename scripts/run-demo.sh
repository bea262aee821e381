#!/usr/bin/env bash
# Installs what is missing, builds, and starts the buyer's client in practice mode: the auction
# hall runs inside the client on loopback addresses of its own, and the client logs in to it as
# the practice buyer DEMO, so the clock and the buy key (the space bar) can be tried on a
# real-looking sale.
#
# With a display ($DISPLAY) the client is simply started for you. Without one it runs on a
# virtual X display for DEMO_SECONDS (default 60) and buys a few lots by itself through real key
# events sent from outside (the space bar, timed from the hall's event log), saves screenshots of
# the clock screen and of the transactions list page into DEMO_OUTPUT (default
# <build folder>/demo), and prints where they are and what was bought.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ -z "${X11_ISOLATED:-}" ]; then
  bash scripts/setup.sh
  bash scripts/build.sh
fi
farbidder=$build/src/main/farbidder
if [ -n "${DISPLAY:-}" ]; then
  exec "$farbidder" --practice "$@"
fi

. tests/e2e-x11/x11session.sh
# A network namespace of its own where possible: a copy of the client already running for this
# user, or a port in use, cannot stop the demo.
x11_isolate "$PWD/scripts/run-demo.sh" "$@"
seconds=${DEMO_SECONDS:-60}
((seconds >= 30)) || x11_fail "DEMO_SECONDS must be 30 or more (a lot takes several seconds)"
out=${DEMO_OUTPUT:-$build/demo}
mkdir -p "$out"
rm -f "$out"/*.png
trap x11_cleanup EXIT
end=$((SECONDS + seconds))

x11_start_display 90 99 "$out/xvfb.log"
log=$out/practice.log
QT_QPA_PLATFORM=xcb "$farbidder" --practice "$@" </dev/null >"$log" 2>&1 &
x11_started $!
echo "farbidder --practice on the virtual display $DISPLAY; its hall's event log: $log"
x11_log_line 30 "$log" "log-in of DEMO .* accepted" >/dev/null
main=$(x11_window 10 '^Farbidder [0-9.]+')

lots_on_clock_1() { grep -c "clock 1: lot [0-9]*:" "$log" || true; }

# Every other lot of clock 1: the space bar held briefly soon after the clock starts running
# (1.5 s after the lot is shown), before the floor buyers' prices are reached.
turn=0
shot=""
while ((SECONDS < end - 20)); do
  seen=$(lots_on_clock_1)
  until (($(lots_on_clock_1) > seen)) || ((SECONDS >= end - 20)); do sleep 0.1; done
  ((SECONDS < end - 20)) || break
  turn=$((turn + 1))
  ((turn % 2 == 1)) || continue
  lot=$(grep "clock 1: lot [0-9]*:" "$log" | tail -1 | sed -E 's/.*clock 1: lot ([0-9]+):.*/\1/')
  sleep "1.$((RANDOM % 4 + 6))"
  x11_focus "$main"
  x11_hold_space 0.4
  if [ -z "$shot" ] &&
    x11_wait 20 "end of lot $lot" grep -Eq "clock 1: lot $lot (sold|withdrawn)" "$log" &&
    grep -q "clock 1: lot $lot sold to DEMO " "$log"; then
    sleep 0.3
    shot=$out/clock-screen.png
    x11_screenshot "$shot"
  fi
done
[ -n "$shot" ] || { shot=$out/clock-screen.png; x11_screenshot "$shot"; }

# The transactions list page, from the menus, as a buyer opens it.
page=$(x11_open_transactions "$main")
sleep 4
x11_screenshot "$out/transactions.png" "$page"

echo
echo "Screenshots: $shot and $out/transactions.png"
bought=$(grep -E "clock [12]: lot [0-9]+ sold to DEMO " "$log" || true)
if [ -z "$bought" ]; then
  echo "Nothing bought this time: the floor buyers were quicker."
else
  echo "Bought by the practice buyer DEMO:"
  while read -r line; do
    clock=$(sed -E 's/.*clock ([12]): .*/\1/' <<<"$line")
    lot=$(sed -E 's/.* lot ([0-9]+) sold .*/\1/' <<<"$line")
    price=$(sed -E 's/.* at ([0-9]+)$/\1/' <<<"$line")
    what=$(grep -m1 "clock $clock: lot $lot:" "$log" | sed -E 's/.*: lot [0-9]+: ([^,]*, [^,]*, [0-9.]+ kg).*/\1/')
    printf '  clock %s, lot %s: %s at %d.%02d EUR/kg\n' "$clock" "$lot" "$what" $((price / 100)) $((price % 100))
  done <<<"$bought"
fi
