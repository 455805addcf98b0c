#!/usr/bin/env python3
"""Starts the whole local stand-in of the maker's servers and stops it again.

    stack.py [--host 127.0.0.1] [--base-port N] [--data-port N] [--account-port N] [--broker-port N]
             [--content-port N] [--upload-port N] [--settings-out FILE] [--seed 1] [--count 300]
             [--rate 20] [--ws-rate 0] [--no-publisher] [--market-stats FILE] [--watch-file FILE]
             [--duration 0] [--verbose]

Children: the message broker (mosquitto.sh: Eclipse Mosquitto with the broker account), the data
server (dataserver.py, knowing the demo user), the account server (accountserver.py), the content
server with its upload port (contentserver.py) and the publisher of the simulated market
(publisher.py). The data server, the content server, the publisher and the account server's stock
search build the same market from --seed and --count.

Ports: data 19011, account 80, broker 19013, content 8080, upload 19015 unless set one by one.
--base-port N puts them on N (data), N+1 (account), N+2 (broker), N+3 (content), N+4 (upload);
--base-port 0 picks free ports for all of them. The account server's second listener, for the
messenger's own connection ("MessengerServer"), always takes a free port.

--settings-out FILE writes (or updates, keeping every other member) the client's settings file:
  "Servers": {"DataServer", "MessageBroker", "AccountServer", "MessengerServer", "ContentServer",
              "UploadServer", "UpdateService"} each "host:port",
  "VuzizuUserId": the demo user's id, "VuzizuUserPwd": its password enciphered as the settings store
  keeps it, "AutoSaveUserInfo": true.

Prints "STACK <pid>" (its own process id) first, "CHILD <name> <pid>" for each child, "ENDPOINT <name> <host:port>" for each endpoint and then
"READY". Runs until SIGINT or SIGTERM (or --duration seconds), then stops every child, the publisher
first, and prints "STOPPED". Exits 1 when a child fails to start.

A part that ends while the stack runs (killed to try the client's reconnection, or failed) is reported
as "CHILD ENDED <name> <exit code>"; the other parts keep running, and the publisher reconnects to a
broker that comes back. SIGUSR1 starts every ended part again on its own port and prints
"CHILD RESTARTED <name> <pid>" once it accepts connections (or "CHILD RESTART FAILED <name>").
"""

import argparse
import base64
import ctypes
import hashlib
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"

DEMO_USER = "demo"
DEMO_PASSWORD = "demo1234"
SETTINGS_PASSPHRASE = "TrueVolume"

DEFAULT_PORTS = {"data": 19011, "account": 80, "broker": 19013, "content": 8080, "upload": 19015}
BASE_OFFSETS = {"data": 0, "account": 1, "broker": 2, "content": 3, "upload": 4}


# ---- the settings file ----

def _openssl_cfb(data, key, iv, decrypt):
    args = ["openssl", "enc", "-aes-256-cfb", "-nopad", "-K", key.hex(), "-iv", iv.hex()]
    if decrypt:
        args.append("-d")
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def encipher_password(text):
    """AES-256-CFB under SHA-256 of the passphrase, PKCS#7 padded, random IV first, Base64."""
    if not text:
        return ""
    key = hashlib.sha256(SETTINGS_PASSPHRASE.encode("utf-8")).digest()
    data = text.encode("utf-8")
    pad = 16 - len(data) % 16
    iv = os.urandom(16)
    return base64.b64encode(iv + _openssl_cfb(data + bytes([pad]) * pad, key, iv, False)).decode("ascii")


def decipher_password(stored):
    """The reverse of encipher_password; "" for a value that does not decipher."""
    if not stored:
        return ""
    try:
        raw = base64.b64decode(stored, validate=True)
        if len(raw) < 32 or len(raw) % 16:
            return ""
        key = hashlib.sha256(SETTINGS_PASSPHRASE.encode("utf-8")).digest()
        plain = _openssl_cfb(raw[16:], key, raw[:16], True)
        pad = plain[-1]
        if not 1 <= pad <= 16 or plain[-pad:] != bytes([pad]) * pad:
            return ""
        return plain[:-pad].decode("utf-8")
    except (ValueError, subprocess.CalledProcessError):
        return ""


def write_settings(path, servers, user, password):
    settings = {}
    try:
        with open(path, encoding="utf-8") as f:
            loaded = json.load(f)
        if isinstance(loaded, dict):
            settings = loaded
    except (OSError, ValueError):
        pass
    known = settings.get("Servers") if isinstance(settings.get("Servers"), dict) else {}
    known.update(servers)
    settings["Servers"] = known
    settings["VuzizuUserId"] = user
    settings["VuzizuUserPwd"] = encipher_password(password)
    settings["AutoSaveUserInfo"] = True
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    temp = path + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        json.dump(settings, f, ensure_ascii=False, indent=2)
    os.replace(temp, path)


# ---- children ----

try:
    _LIBC = ctypes.CDLL("libc.so.6", use_errno=True)  # loaded before any fork
except OSError:
    _LIBC = None


def _die_with_parent():
    """Run in each child: receive SIGTERM when the stack itself goes away, however it ends."""
    if _LIBC is not None:
        _LIBC.prctl(1, int(signal.SIGTERM))  # PR_SET_PDEATHSIG


def free_port(host):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def accepts(host, port):
    try:
        with socket.create_connection((host, port), timeout=0.2):
            return True
    except OSError:
        return False


class Child:
    def __init__(self, name, args, verbose):
        self.name = name
        self.args = args  # how to start it again (its ports as they were chosen)
        self.ready = None  # (prefix of the line that says it accepts connections, or None; port)
        self.reported = False
        self.verbose = verbose
        self.lines = []
        self.cond = threading.Condition()
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True, preexec_fn=_die_with_parent)
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
            if self.verbose:
                print("[%s] %s" % (self.name, line), flush=True)
        with self.cond:
            self.cond.notify_all()

    def wait_line(self, prefix, deadline):
        """The rest of the first output line that starts with prefix, None when none comes in time."""
        with self.cond:
            while True:
                for line in self.lines:
                    if line.startswith(prefix):
                        return line[len(prefix):].strip()
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return None
                self.cond.wait(min(left, 0.1))

    def stop(self, timeout=5.0):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout)


class Stack:
    def __init__(self, args):
        self.args = args
        self.children = []

    def port(self, name):
        chosen = getattr(self.args, name + "_port")
        if chosen is not None:
            return chosen
        if self.args.base_port is not None:
            return self.args.base_port + BASE_OFFSETS[name] if self.args.base_port else 0
        return DEFAULT_PORTS[name]

    def start(self, name, args):
        child = Child(name, args, self.args.verbose)
        self.children.append(child)
        print("CHILD %s %d" % (name, child.process.pid), flush=True)
        return child

    def python_args(self, script, args):
        return [PYTHON, "-u", os.path.join(HERE, script)] + [str(a) for a in args]

    def python(self, name, script, args):
        return self.start(name, self.python_args(script, args))

    def listening(self, child, deadline, prefix="LISTENING "):
        value = child.wait_line(prefix, deadline)
        if value is None:
            raise RuntimeError("%s did not start:\n%s" % (child.name, "\n".join(child.lines[-20:])))
        return int(value)

    def run(self):
        a = self.args
        host = a.host
        deadline = time.monotonic() + a.ready_timeout
        market = ["--seed", a.seed, "--count", a.count]
        print("STACK %d" % os.getpid(), flush=True)

        broker_port = self.port("broker") or free_port(host)
        broker = self.start("broker", ["bash", os.path.join(HERE, "mosquitto.sh"), str(broker_port)])
        data = self.python("data", "dataserver.py", ["--host", host, "--port", self.port("data"),
                                                     "--user", "%s:%s" % (DEMO_USER, DEMO_PASSWORD),
                                                     "--market", a.ws_rate] + market)
        watch = ["--watch-file", a.watch_file] if a.watch_file else []
        content = self.python("content", "contentserver.py", ["--host", host, "--port", self.port("content"),
                                                              "--upload-port", self.port("upload")] + market)
        ports = {
            "UploadServer": self.listening(content, deadline, "LISTENING_UPLOAD "),
            "ContentServer": self.listening(content, deadline),
        }
        # The messenger's links point at the content server; its new messages go out on the broker.
        messenger = ["--broker", "%s:%s" % (host, broker_port), "--content", "%s:%s" % (host, ports["ContentServer"])]
        # The messenger's own connection has a listener of its own, on a free port.
        account = self.python("account", "accountserver.py",
                              ["--host", host, "--port", self.port("account"), "--messenger-port", 0] + messenger + watch
                              + market)
        ports["DataServer"] = self.listening(data, deadline)
        ports["MessengerServer"] = self.listening(account, deadline, "LISTENING_MESSENGER ")
        ports["AccountServer"] = self.listening(account, deadline)
        while not accepts(host, broker_port):
            if time.monotonic() > deadline or broker.process.poll() is not None:
                raise RuntimeError("the broker did not start:\n%s" % "\n".join(broker.lines[-20:]))
            time.sleep(0.05)
        time.sleep(0.2)  # a broker that lost the port to another one ends at once
        if broker.process.poll() is not None:
            raise RuntimeError("the broker ended:\n%s" % "\n".join(broker.lines[-20:]))
        ports["MessageBroker"] = broker_port
        # A part started again takes the port it has now, also where the first start chose a free one.
        data.args = self.python_args("dataserver.py", [
            "--host", host, "--port", ports["DataServer"], "--user", "%s:%s" % (DEMO_USER, DEMO_PASSWORD),
            "--market", a.ws_rate] + market)
        data.ready = ("LISTENING ", ports["DataServer"])
        account.args = self.python_args("accountserver.py", ["--host", host, "--port", ports["AccountServer"],
                                                             "--messenger-port", ports["MessengerServer"]] + messenger + watch
                                                            + market)
        account.ready = ("LISTENING ", ports["AccountServer"])
        content.args = self.python_args("contentserver.py", [
            "--host", host, "--port", ports["ContentServer"], "--upload-port", ports["UploadServer"]] + market)
        content.ready = ("LISTENING ", ports["ContentServer"])
        broker.ready = (None, broker_port)
        ports["UpdateService"] = ports["ContentServer"]
        if not a.no_publisher:
            publisher = self.python("publisher", "publisher.py", ["--host", host, "--port", broker_port,
                                                                  "--rate", a.rate] + market
                                   + (["--stats-file", a.market_stats] if a.market_stats else []))
            if publisher.wait_line("CONNECTED ", deadline) is None:
                raise RuntimeError("the publisher did not connect:\n%s" % "\n".join(publisher.lines[-20:]))
            publisher.ready = ("CONNECTED ", None)

        servers = {name: "%s:%d" % (host, port) for name, port in ports.items()}
        if a.settings_out:
            write_settings(a.settings_out, servers, DEMO_USER, DEMO_PASSWORD)
            print("SETTINGS %s" % os.path.abspath(a.settings_out), flush=True)
        for name in ("DataServer", "MessageBroker", "AccountServer", "MessengerServer", "ContentServer",
                     "UploadServer", "UpdateService"):
            print("ENDPOINT %s %s" % (name, servers[name]), flush=True)
        print("LOGIN %s %s" % (DEMO_USER, DEMO_PASSWORD), flush=True)
        print("READY", flush=True)

    def watch(self, stopping, restarting):
        """Waits for a stop request, reporting each part that ends and starting ended parts again when
        asked; the other parts keep running."""
        end = time.monotonic() + self.args.duration if self.args.duration > 0 else None
        while not stopping.wait(0.2):
            if end is not None and time.monotonic() >= end:
                return True
            for child in self.children:
                if child.process.poll() is not None and not child.reported:
                    child.reported = True
                    print("CHILD ENDED %s %d" % (child.name, child.process.returncode), flush=True)
            if restarting.is_set():
                restarting.clear()
                self.restart_ended()
        return True

    def restart_ended(self):
        for index, old in enumerate(self.children):
            if old.process.poll() is None:
                continue
            if not old.reported:
                old.reported = True
                print("CHILD ENDED %s %d" % (old.name, old.process.returncode), flush=True)
            child = Child(old.name, old.args, self.args.verbose)
            child.ready = old.ready
            self.children[index] = child
            if self.wait_ready(child, time.monotonic() + self.args.ready_timeout):
                print("CHILD RESTARTED %s %d" % (child.name, child.process.pid), flush=True)
            else:
                print("CHILD RESTART FAILED %s" % child.name, flush=True)

    def wait_ready(self, child, deadline):
        prefix, port = child.ready or (None, None)
        if prefix is not None:
            return child.wait_line(prefix, deadline) is not None
        while port is not None and not accepts(self.args.host, port):
            if time.monotonic() > deadline or child.process.poll() is not None:
                return False
            time.sleep(0.05)
        return child.process.poll() is None

    def stop(self):
        for child in reversed(self.children):
            child.stop()


def main():
    parser = argparse.ArgumentParser(description="Starts the local stand-in of the maker's servers")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--base-port", type=int, help="first of five consecutive ports (0: free ports)")
    for name in DEFAULT_PORTS:
        parser.add_argument("--%s-port" % name, type=int, help="port of the %s server" % name)
    parser.add_argument("--settings-out", help="settings file of the client to write")
    parser.add_argument("--seed", type=int, default=1, help="seed of the simulated market")
    parser.add_argument("--count", type=int, default=300, help="number of listed stocks")
    parser.add_argument("--rate", type=float, default=20.0, help="market events a second on the broker")
    parser.add_argument("--ws-rate", type=float, default=0.0,
                        help="market events a second pushed by the data server to its subscribers")
    parser.add_argument("--no-publisher", action="store_true", help="start no publisher")
    parser.add_argument("--market-stats", help="the publisher keeps its counts of events in this file")
    parser.add_argument("--watch-file", help="the account server keeps the watch groups in this file")
    parser.add_argument("--duration", type=float, default=0.0, help="seconds to run (0: until stopped)")
    parser.add_argument("--ready-timeout", type=float, default=20.0)
    parser.add_argument("--verbose", action="store_true", help="show what the children print")
    args = parser.parse_args()

    stopping = threading.Event()
    restarting = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    signal.signal(signal.SIGINT, lambda *_: stopping.set())
    signal.signal(signal.SIGUSR1, lambda *_: restarting.set())
    stack = Stack(args)
    ok = False
    try:
        stack.run()
        ok = stack.watch(stopping, restarting)
    except (RuntimeError, OSError) as e:
        print("FAILED %s" % e, flush=True)
    finally:
        stack.stop()
        print("STOPPED", flush=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
