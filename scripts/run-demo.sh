#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the auction hall on this machine,
# central system, two clock gateways, data server and list pages, with simulated floor buyers
# bidding, so the auction runs lot after lot. It runs for DEMO_SECONDS (default 60; 0 = until
# Ctrl+C); meanwhile a client can log in as ACH1001 / MAREE at 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
hall="${BUILD_DIR:-build}/tools/hall/farbidder-hall"
seconds="${DEMO_SECONDS:-60}"
if [ "$seconds" = 0 ]; then
  exec "$hall" "$@"
fi
# SIGINT is the hall's clean stop; its own exit code is the demo's.
timeout --preserve-status --signal=INT "$seconds" "$hall" "$@" </dev/null
