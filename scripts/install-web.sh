#!/usr/bin/env bash
# Installs the libraries the local content server hands to the chart and treemap pages: `npm ci` from the
# checked-in lock file into localstack/web/node_modules. Runs only when that folder is missing or
# older than the lock file, so a second call costs nothing; the content server itself never fetches.
set -euo pipefail
cd "$(dirname "$0")/../localstack/web"

stamp=node_modules/.package-lock.json
if [ -e "$stamp" ] && [ ! package-lock.json -nt "$stamp" ] \
    && [ -e node_modules/lightweight-charts/dist/lightweight-charts.standalone.production.js ] \
    && [ -e node_modules/d3-hierarchy/dist/d3-hierarchy.min.js ]; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # A Node.js build that bundles npm declares it; installing Debian's npm beside it would conflict.
  if dpkg-query -W -f='${Status} ${Provides}' nodejs 2>/dev/null | grep -q "install ok installed.*\bnpm\b"; then
    echo "nodejs is installed and claims to bundle npm, but npm is not on PATH" >&2
    exit 1
  fi
  echo "Installing: nodejs npm"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi

echo "Installing the chart pages' library (npm ci)"
npm ci --no-audit --no-fund --loglevel=error
touch "$stamp"
