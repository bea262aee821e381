#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the wire tool decodes a sample
# capture of a buyer's session with the central system (AES-encrypted TCP lines).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
"${BUILD_DIR:-build}/tools/wire/farbidder-wire" decode --connection tcp --aes < docs/samples/login-session.tcp
