# Helpers for driving the real program on a virtual X display from outside the process: sourced
# by the end-to-end test, the program's benchmarks and the demo. Every process started here is
# remembered by its pid and ended by `x11_cleanup`; every wait is bounded and says what it waited
# for when it gives up.

x11_pids=()
x11_display=""

# Where x11_fail saves the screen as it was, when set.
x11_failure_shot=""

x11_fail() {
  echo "FAILED: $*" >&2
  if [ -n "$x11_failure_shot" ] && [ -n "$x11_display" ] &&
    import -display "$x11_display" -window root "$x11_failure_shot" 2>/dev/null; then
    echo "the screen at that moment: $x11_failure_shot" >&2
  fi
  exit 1
}

# x11_isolate SCRIPT ARGS...: runs the script again in a network namespace of its own (as root,
# where the kernel allows it), with only its loopback interface: the ports of copies already
# running on this machine cannot disturb it, nor it them. Elsewhere it carries on as it is.
x11_isolate() {
  if [ -z "${X11_ISOLATED:-}" ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    X11_ISOLATED=1 exec unshare -n bash "$@"
  fi
  if [ -n "${X11_ISOLATED:-}" ]; then
    ip link set lo up || x11_fail "no loopback interface in the network namespace"
  fi
}

# Remembers a background process started by the caller.
x11_started() {
  x11_pids+=("$1")
}

# Whether the process runs (a child that ended but was not waited for does not).
x11_alive() {
  local state=""
  [ -r "/proc/$1/stat" ] && read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null
  [ -n "$state" ] && [ "$state" != Z ]
}

# x11_child PARENT NAME: the pid of PARENT's child process called NAME (as /proc shows the name).
x11_child() {
  awk -v parent="$1" -v name="($2)" '$4 == parent && $2 == name { print $1; exit }' \
    /proc/[0-9]*/stat 2>/dev/null
}

# x11_wait_exit SECONDS PID WHAT: waits for the process to end.
x11_wait_exit() {
  x11_wait "$1" "$3" eval "! x11_alive $2"
}

# Ends what was started, newest first (Xvfb last), each by its own pid.
x11_cleanup() {
  local i pid
  for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do
    pid=${x11_pids[i]}
    x11_alive "$pid" || { wait "$pid" 2>/dev/null || true; continue; }
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      x11_alive "$pid" || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  x11_pids=()
}

# x11_wait SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails naming WHAT.
x11_wait() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || x11_fail "no $what within ${seconds} s"
    sleep 0.1
  done
}

# Starts Xvfb on the first free display of FIRST..LAST (1280 x 1024, no TCP) and exports DISPLAY.
x11_start_display() {
  local first=$1 last=$2 log=$3 n
  command -v Xvfb >/dev/null || x11_fail "Xvfb is not installed (bash scripts/setup.sh)"
  command -v xdotool >/dev/null || x11_fail "xdotool is not installed (bash scripts/setup.sh)"
  for ((n = first; n <= last; n++)); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$log" 2>&1 &
    local pid=$!
    x11_started "$pid"
    export DISPLAY=":$n"
    local deadline=$((SECONDS + 10))
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
      if ! kill -0 "$pid" 2>/dev/null; then
        # Another run took the display at the same moment: the next one.
        continue 2
      fi
      ((SECONDS < deadline)) || x11_fail "Xvfb on :$n did not answer within 10 s ($log)"
      sleep 0.1
    done
    x11_display=":$n"
    return 0
  done
  x11_fail "no free X display among :$first to :$last"
}

# The id of the visible window whose name matches the pattern, waiting up to SECONDS.
x11_window() {
  local seconds=$1 pattern=$2
  local deadline=$((SECONDS + seconds)) id
  while :; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1) || true
    # A window that takes a browser view is made again under a new id as it gets its OpenGL
    # surface: only an id still found a moment later is the window to use.
    if [ -n "$id" ]; then
      sleep 0.5
      [ "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)" = "$id" ] &&
        { echo "$id"; return 0; }
    fi
    ((SECONDS < deadline)) || x11_fail "no window named '$pattern' within ${seconds} s"
    sleep 0.1
  done
}

# Gives a window the keyboard (there is no window manager to do it).
x11_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Saves the whole screen, or one window, as a PNG.
x11_screenshot() {
  local file=$1 window=${2:-root}
  import -display "$DISPLAY" -window "$window" "$file" 2>/dev/null ||
    x11_fail "no screenshot $file"
}

# x11_admin ADDRESS PORT COMMAND: one admin command to a hall; prints its one-line answer.
x11_admin() {
  local address=$1 port=$2 command=$3 answer
  exec 7<>"/dev/tcp/$address/$port" || return 1
  printf '%s\n' "$command" >&7
  IFS= read -r -t 5 answer <&7 || answer=""
  exec 7<&-
  printf '%s\n' "${answer%$'\r'}"
}

# x11_http_get URL: the body of a plain http:// page (HTTP/1.0, no curl needed).
x11_http_get() {
  local url=$1 rest host port path
  rest=${url#http://}
  host=${rest%%/*}
  path=/${rest#*/}
  port=80
  if [[ $host == *:* ]]; then
    port=${host##*:}
    host=${host%%:*}
  fi
  exec 8<>"/dev/tcp/$host/$port" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: %s\r\n\r\n' "$path" "$host" >&8
  timeout 5 cat <&8 | sed '1,/^\r\?$/d'
  exec 8<&-
}

# x11_write_settings FOLDER CENTRAL BUYER LANGUAGE: a settings store (as XDG_CONFIG_HOME) of a
# buyer of the hall whose central system is at CENTRAL.
x11_write_settings() {
  local folder=$1 central=$2 buyer=$3 language=$4
  local key="$folder/farbidder/registry/HKEY_CURRENT_USER/Software/Korvane/KESTA"
  mkdir -p "$key"
  cat >"$key/Farbidder.json" <<EOF
{
  "LAN_BUYER": {"type": "integer", "value": 0},
  "ZEPH_NETWORKID": {"type": "string", "value": "8919PM74"},
  "LANGUAGE": {"type": "integer", "value": $language},
  "ZEPH_PRIVATE_ADRES": {"type": "string", "value": "$central"},
  "ZEPH_PUBLIC_ADRES": {"type": "string", "value": "$central"},
  "USE_MODEM": {"type": "string", "value": "0"},
  "BuyerNetworkid": {"type": "string", "value": "$buyer"},
  "USE_DIALUPCONNECTION": {"type": "string", "value": "0"},
  "USE_MODEMENTRY": {"type": "string", "value": "0"}
}
EOF
}

# x11_log_line SECONDS FILE PATTERN: waits for a line of FILE matching the extended regular
# expression and prints the first one.
x11_log_line() {
  local seconds=$1 file=$2 pattern=$3
  x11_wait "$seconds" "line /$pattern/ in $file" grep -Eq -- "$pattern" "$file"
  grep -Em1 -- "$pattern" "$file"
}

# x11_open_transactions MAIN: opens the transactions list page from the main window's menus by
# their keys, as a buyer may: "Clock change" (Alt+C) opens with its first item highlighted,
# "Lists" is the menu right of it and Transactions its third item. Prints the page window's id.
x11_open_transactions() {
  x11_focus "$1"
  xdotool key alt+c
  sleep 0.3
  xdotool key Right
  sleep 0.3
  xdotool key Down Down Return
  x11_window 20 'transactions'
}

# x11_hold_space SECONDS: the buy key held down for that long, as a person presses it.
x11_hold_space() {
  xdotool keydown space
  sleep "$1"
  xdotool keyup space
}
