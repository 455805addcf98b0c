#!/usr/bin/env python3
"""Publishes the simulated market (market.py) to the message broker, as the maker's servers feed
the market-data connection: MQTT 5 over TCP, QoS 0, each payload one JSON array.

    publisher.py [--host 127.0.0.1] [--port 19013] [--user varnok-feed] [--password '#!feedvarnok!#']
                 [--rate 20] [--seed 1] [--count 300] [--duration 0] [--per-stock] [--stats-file FILE]

Every market event goes out as the channel publish [3, channelId, dataCmd, data] on the topic of its
channel, the channel id in the payload being that topic:
    "smpl/sise"  40 ticks                [code, [T, O, H, L, C, V, M]]
    "smpl/nh"    70 new highs            [code, [18 new-high values]]
    "smpl/rs"    92 valuation figures    [code, [11 figures]]
    "CD"         196 item changes        [dataId, itemId, changeType, [item]]
    "LSP"        154 supply/demand signal changes  [code, changeType, [signal item]]
    "LVP"        164 chart signal changes          [code, changeType, [signal item]]
    "LCR"        214 rise-rate ranking changes     [code, changeType, [code] or []]
    "LVL"        217 volume ranking changes        [code, changeType, [code] or []]
--per-stock also publishes each tick, new high and valuation update on the per-stock topics
("SC|code", "FC|code", "NH|code", "RS|code", ...).

--rate is market events a second; --duration ends the run after that many seconds (0: until SIGINT
or SIGTERM). One process on one core steps the market at some 2,000 events a second at most, so a higher
--rate is not always held: --stats-file keeps "<events> <publishes> <monotonic seconds>" in FILE, written
anew (whole) about four times a second, for a measurement to take the rate the market really ran at. Prints "CONNECTED <port>" once the broker accepted the connection, "RECONNECTED <port>"
each time it is back after the broker went away (it keeps trying every few seconds), and
"PUBLISHED <count>" when it stops. Exits 2 when the broker refuses or cannot be reached at the start.
"""

import argparse
import os
import signal
import sys
import threading
import time

import paho.mqtt.client as mqtt

from market import Market, compact

# The servers' own broker account: the clients' account ("varnok", built into the program) may not write
# the market's topics (mosquitto/acl).
BROKER_USER = "varnok-feed"
BROKER_PASSWORD = "#!feedvarnok!#"


class Publisher:
    def __init__(self, host, port, user, password, client_id):
        self.host = host
        self.port = port
        self.connected = threading.Event()
        self.refused = None
        self.was_connected = False
        self.client = mqtt.Client(client_id=client_id, protocol=mqtt.MQTTv5)
        self.client.username_pw_set(user, password)
        self.client.reconnect_delay_set(min_delay=1, max_delay=5)
        self.client.on_connect = self.on_connect
        self.client.on_disconnect = self.on_disconnect

    def on_connect(self, client, userdata, flags, reason_code, properties=None):
        if reason_code == 0:
            # The client library reconnects by itself after the broker went away; say when it is back.
            if self.was_connected:
                print("RECONNECTED %d" % self.port, flush=True)
            self.was_connected = True
            self.connected.set()
        else:
            self.refused = str(reason_code)

    def on_disconnect(self, client, userdata, reason_code, properties=None):
        self.connected.clear()

    def start(self, timeout):
        self.client.connect(self.host, self.port, keepalive=30)
        self.client.loop_start()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not self.connected.is_set() and self.refused is None:
            time.sleep(0.02)
        return self.connected.is_set()

    def publish(self, topic, payload):
        """Sends one payload; nothing while the broker is away (QoS 0 keeps nothing back)."""
        if not self.connected.is_set():
            return False
        return self.client.publish(topic, payload, qos=0).rc == mqtt.MQTT_ERR_SUCCESS

    def stop(self):
        self.client.disconnect()
        self.client.loop_stop()


def run(args):
    publisher = Publisher(args.host, args.port, args.user, args.password, args.client_id)
    try:
        ok = publisher.start(args.connect_timeout)
    except OSError as e:
        print("BROKER UNREACHABLE %s" % e, flush=True)
        return 2
    if not ok:
        print("BROKER REFUSED %s" % (publisher.refused or "no answer"), flush=True)
        publisher.stop()
        return 2
    print("CONNECTED %d" % args.port, flush=True)

    stopping = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    signal.signal(signal.SIGINT, lambda *_: stopping.set())

    market = Market(seed=args.seed, count=args.count)
    interval = 1.0 / args.rate if args.rate > 0 else None
    start = time.monotonic()
    end = start + args.duration if args.duration > 0 else None
    published = steps = 0
    stats_due = start
    while not stopping.is_set() and (end is None or time.monotonic() < end):
        if args.stats_file and time.monotonic() >= stats_due:
            write_stats(args.stats_file, steps, published)
            stats_due = time.monotonic() + 0.25
        if interval is None:
            stopping.wait(0.2)
            continue
        due = start + steps * interval
        delay = due - time.monotonic()
        if delay > 0:
            stopping.wait(min(delay, 0.2))
            continue
        steps += 1
        for pub in market.step():
            if publisher.publish(pub.topic, compact(pub.frame())):
                published += 1
            if args.per_stock:
                for channel in pub.ws_channels:
                    if channel != pub.topic and publisher.publish(channel, compact(pub.frame(channel))):
                        published += 1
    publisher.stop()
    if args.stats_file:
        write_stats(args.stats_file, steps, published)
    print("PUBLISHED %d" % published, flush=True)
    return 0


def write_stats(path, steps, published):
    """The counts so far, replacing the file whole (a reader never sees half a line)."""
    with open(path + ".new", "w") as f:
        f.write("%d %d %.3f\n" % (steps, published, time.monotonic()))
    os.replace(path + ".new", path)


def main():
    parser = argparse.ArgumentParser(description="Publishes the simulated market to the message broker")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=19013)
    parser.add_argument("--user", default=BROKER_USER)
    parser.add_argument("--password", default=BROKER_PASSWORD)
    parser.add_argument("--client-id", default="varnok-publisher")
    parser.add_argument("--rate", type=float, default=20.0, help="market events a second")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--duration", type=float, default=0.0, help="seconds to run (0: until stopped)")
    parser.add_argument("--stats-file", help="keeps the counts of market events and publishes in this file")
    parser.add_argument("--per-stock", action="store_true", help="publish on the per-stock topics too")
    parser.add_argument("--connect-timeout", type=float, default=10.0)
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
