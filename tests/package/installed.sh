#!/usr/bin/env bash
# The Debian package as it lands on a machine: unpacked into an empty folder (ROOT), its programs
# run from the installed paths: `farbidder --version` and `farbidder-hall --help` on a console
# without a display, and a practice run on a virtual X display that logs in by itself and opens
# a list page, which starts the list pages' program from its place under libexec. The user unit
# of slave mode is checked by systemd where systemd-analyze is there.
#   tests/package/installed.sh ROOT [SCREENSHOTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(realpath "$1")
shots=${2:-$root/../package-screenshots}
bin=$root/usr/bin
. tests/e2e-x11/x11session.sh
x11_isolate "$PWD/tests/package/installed.sh" "$@"

version=$(sed -nE '1s/^farbidder \(([^)]+)\).*/\1/p' packaging/changelog)
step() { echo "== $*"; }

step "farbidder --version and farbidder-hall --help without a display"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin/farbidder" --version) ||
  x11_fail "farbidder --version ended with $?"
[ "$said" = "farbidder $version" ] || x11_fail "farbidder --version said '$said'"
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/farbidder-hall" --help | grep -q '^Usage: farbidder-hall' ||
  x11_fail "farbidder-hall --help gave no usage"
env -u DISPLAY "$bin/farbidder" --help | grep -q -- '--practice' ||
  x11_fail "farbidder --help does not name --practice"

if command -v systemd-analyze >/dev/null; then
  step "the slave clock's user unit, pointed at the installed program"
  work_unit=$(mktemp -d)
  sed "s|^ExecStart=farbidder |ExecStart=$bin/farbidder |" \
    "$root/usr/share/systemd/user/farbidder-slave.service" >"$work_unit/farbidder-slave.service"
  mkdir -m 700 "$work_unit/runtime"
  XDG_RUNTIME_DIR=$work_unit/runtime systemd-analyze --user --man=no verify \
    "$work_unit/farbidder-slave.service" || x11_fail "systemd does not take the user unit"
  rm -rf "$work_unit"
fi

step "a practice run of the installed client on a virtual X display"
work=$(mktemp -d)
trap 'x11_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"
x11_failure_shot=$shots/failure.png
x11_start_display 80 89 "$work/xvfb.log"
log=$work/practice.log
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" FARBIDDER_LOG_DIR="$work/logs" \
  QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "$bin/farbidder" --practice </dev/null \
  >"$log" 2>&1 &
client=$!
x11_started "$client"
x11_log_line 60 "$log" "log-in of DEMO .* accepted" >/dev/null
main=$(x11_window 20 '^Farbidder [0-9.]+')
title=$(xdotool getwindowname "$main")
[[ $title == *PRACTICE* ]] || x11_fail "the main window's caption '$title' does not say PRACTICE"
x11_screenshot "$shots/practice.png"

step "a list page, from the list pages' program under libexec"
page=$(x11_open_transactions "$main")
lists=$(x11_child "$client" farbidder-lists)
[ -n "$lists" ] || x11_fail "no farbidder-lists started by the client"
[ "$(readlink "/proc/$lists/exe")" = "$root/usr/libexec/farbidder/farbidder-lists" ] ||
  x11_fail "farbidder-lists ran from $(readlink "/proc/$lists/exe")"
x11_screenshot "$shots/practice-list.png" "$page"
echo "installed package: passed (screenshots in $shots)"
