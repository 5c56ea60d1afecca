#!/usr/bin/env bash
# Sets up, builds and serves the web page at http://127.0.0.1:${PORT:-8080}/ until stopped.
# The folder it serves, build/wasm/web, can be copied to any static host as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup_wasm.sh
scripts/setup_web.sh
cmake --preset wasm
cmake --build --preset wasm --target web_page
port=${PORT:-8080}
echo "web: serving build/wasm/web at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/wasm/web
