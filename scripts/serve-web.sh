#!/usr/bin/env bash
# Serves the page that scripts/build-web.sh built, on this machine only:
# bash scripts/serve-web.sh [PORT], then open http://localhost:PORT/.
set -euo pipefail
cd "$(dirname "$0")/../build-web"
port=${1:-8000}
echo "Chirpomat: http://localhost:$port/"
# The modules and the WebAssembly need their own types, which older
# Pythons do not know.
exec python3 -c '
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript",
                      ".wasm": "application/wasm", ".mo": "application/octet-stream"}
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
' "$port"
