#!/usr/bin/env bash
# Sets up, builds and serves the web page at http://127.0.0.1:${PORT:-8080}/ until stopped.
# The folder it serves, build/wasm/web, can be copied to any static host as it is; the server
# sends the headers a good host sends (docs/web-release.md).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup_wasm.sh
scripts/setup_web.sh
cmake --preset wasm
cmake --build --preset wasm --target web_page
port=${PORT:-8080}
exec node tools/serve_page.mjs build/wasm/web "$port"
