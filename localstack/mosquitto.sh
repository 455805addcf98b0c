#!/usr/bin/env bash
# Runs the local stack's message broker in the foreground: Eclipse Mosquitto on 127.0.0.1,
# the broker account "varnok" with its password, no anonymous log-in.
# Usage: localstack/mosquitto.sh [port]   (default 19013)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
PORT="${1:-19013}"
USER_NAME="varnok"
PASSWORD='#!qelbrd!#'

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/varnok-mosquitto-XXXXXX")"
trap 'rm -rf "$RUN_DIR"' EXIT

mosquitto_passwd -b -c "$RUN_DIR/passwd" "$USER_NAME" "$PASSWORD"
chmod 600 "$RUN_DIR/passwd"
sed -e "s|@PORT@|$PORT|" -e "s|@PASSWORD_FILE@|$RUN_DIR/passwd|" -e "s|@RUN_USER@|$(id -un)|" \
    "$HERE/mosquitto/mosquitto.conf.in" > "$RUN_DIR/mosquitto.conf"

echo "mosquitto on 127.0.0.1:$PORT (user $USER_NAME)"
/usr/sbin/mosquitto -c "$RUN_DIR/mosquitto.conf" &
PID=$!
trap 'kill "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; rm -rf "$RUN_DIR"' EXIT INT TERM
wait "$PID"
