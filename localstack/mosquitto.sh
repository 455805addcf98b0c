#!/usr/bin/env bash
# Runs the local stack's message broker in the foreground: Eclipse Mosquitto on 127.0.0.1, no anonymous
# log-in, two accounts: "varnok", the clients' (the program's own), which reads every topic and writes
# only where the program publishes, and "varnok-feed", the servers' (the market's publisher, the account
# server's messenger), which writes the rest (mosquitto/acl).
# Usage: localstack/mosquitto.sh [port]   (default 19013)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
PORT="${1:-19013}"
USER_NAME="varnok"
PASSWORD='#!qelbrd!#'
FEED_USER_NAME="varnok-feed"
FEED_PASSWORD='#!feedvarnok!#'

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/varnok-mosquitto-XXXXXX")"
trap 'rm -rf "$RUN_DIR"' EXIT

mosquitto_passwd -b -c "$RUN_DIR/passwd" "$USER_NAME" "$PASSWORD"
mosquitto_passwd -b "$RUN_DIR/passwd" "$FEED_USER_NAME" "$FEED_PASSWORD"
cp "$HERE/mosquitto/acl" "$RUN_DIR/acl"
chmod 600 "$RUN_DIR/passwd" "$RUN_DIR/acl"
sed -e "s|@PORT@|$PORT|" -e "s|@PASSWORD_FILE@|$RUN_DIR/passwd|" -e "s|@ACL_FILE@|$RUN_DIR/acl|" \
    -e "s|@RUN_USER@|$(id -un)|" "$HERE/mosquitto/mosquitto.conf.in" > "$RUN_DIR/mosquitto.conf"

echo "mosquitto on 127.0.0.1:$PORT (users $USER_NAME, $FEED_USER_NAME)"
/usr/sbin/mosquitto -c "$RUN_DIR/mosquitto.conf" &
PID=$!
trap 'kill "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; rm -rf "$RUN_DIR"' EXIT INT TERM
wait "$PID"
