#!/usr/bin/env python3
"""Local stand-in of the data server: WebSocket text frames, each one JSON array.

    dataserver.py [--host 127.0.0.1] [--port 0] [--user ID:PASSWORD ...] [--users FILE]
                  [--min-version X.Y.Z] [--fixtures FILE] [--seed N] [--count N] [--market RATE]

Prints "LISTENING <port>" once it accepts connections (port 0 picks a free port).

Data connections use the resource "/$Varnok$"; any other resource is refused (404).

Frames (what the server understands):
  plain command    [cmd, data] or [cmd, data, userId]
  channel command  [channelCmd, channelId, dataCmd, data]   channelCmd 1 subscribe, 2 unsubscribe, 3 publish
  - subscribe / unsubscribe are kept per connection and confirmed by echoing the frame back;
  - a publish is forwarded to the other connections subscribed to that channel;
  - login 290 [id, password, forceLogin (JSON Boolean), clientGuid, clientVersion, deviceType (integer)]
    is answered with 292 [id, password, resultType, failType, extraJson]:
      success                 resultType 1, failType 0, extraJson the user's extra object as text
      unknown id or password  0, 1
      same user connected     0, 2 (unless forceLogin: the other connection then gets [294, []] and is closed)
      version below minimum   0, 3
      malformed request       0, 0
  - requests answered from the simulated market (market.py; --seed, --count):
      20 -> 22 the full stock list, 26 -> 27 the simple list, 270 -> 272 the compact list,
      29 [code, ...] -> 28 [1, code, simple item] (nothing for an unknown code),
      190 [dataId, ...] -> 192 [dataId, items] for the market's lists (22, 24, 26, 28, 30, 32, 34, 90, 108,
        140, 154),
      210 -> 212 the rising-rate top 100, 215 -> 216 the volume top 100,
      150 -> 152 the supply/demand signals, 160 -> 162 the chart signals, 200 -> 202 the theme groups,
      54 [code] -> 52 [code, candles] a year of day candles (250 weekdays and today's once traded),
        56 [code, count] the last count of them (at most 1,250), 52 [code, []] for an unknown code
      194 [dataId, code, extra] -> 198 [dataId, code, item, extra]: one stock's list of a data id (the chart
        window's company lists 16, 39, 40, 100, 142 and 144 as companydata.py makes them; [] otherwise)
  - requests answered with fixed, small data (a fixture file can replace or add any answer):
      30->32 [], 60->62 [], 100->102 [], 110->112 [],
      170 -> 172 [1, 1, 0, 0.375],
      190 [dataId, ...] -> 192 [dataId, []] for other data ids, 230 [text, len] -> 230 [text, len],
      330 [localTime] -> 331 [localTime, serverTime] (day-count numbers),
      340 -> 340 [4, serverTime, [date, open, close]] (date-time texts)
    every other command gets no answer; 354 (logout) forgets the connection's user.
  - the keyword search history (list 136), kept in memory for every user: a change 196
    [136, itemId, 0 or 1, [timeStamp, keyword, resultCount, userId, [code, ...]]] from a client (the
    program sends one for each of its searches that found stocks) is stored under the key
    "YYYY-MM-DD HH:NN:SS|keyword|userId" (local time; the same key again replaces that item in its
    place) and pushed as [196, [136, key, 0, item]] to every logged-in data connection, the sender too;
    a search that found nothing, or an item of the wrong shape, is neither kept nor pushed. At most the
    100 newest items are kept. 190 [136, ...] -> 192 [136, items] oldest first, so that a client that
    appends them in order and lists each new one on top shows the newest first.

Users: --user ID:PASSWORD (repeatable) and/or --users FILE with {"id": "password"} or
{"id": {"password": "...", "extra": {...}}}. Without either, the user demo / demo is known.

Market pushes: --market RATE steps the simulated market RATE times a second and sends each publish
[3, channelId, dataCmd, data] to the connections subscribed to one of its channels (the frame names the
channel the connection subscribed): ticks 40 on "SC|code", "FC|code", "SC", "FC", "/sise/slow/",
"/sise/fast/", "smpl/sise"; new highs 70 on "NH|code", "smpl/nh"; valuation 92 on "RS|code", "smpl/rs";
item changes 196 on "CD", signal changes 154 on "LSP" and 164 on "LVP", ranking changes 214 on "LCR" and
217 on "LVL". 0 (the default) pushes nothing until the control channel asks.

Fixtures: --fixtures FILE with {"<request cmd>": [frame, ...]}: the frames sent back for that request
instead of the fixed answer ([] sends nothing).

Control channel (for tests): a WebSocket connection to the resource "/control" on the same port.
Each text frame is one JSON object with "op"; the server answers each with one JSON object
{"ok": true, ...} or {"ok": false, "error": "..."}:
  {"op": "push", "frame": [...]}           send the frame (as compact JSON text) to data connections
  {"op": "push", "text": "..."}            send a text as it is (malformed frames, for example)
  {"op": "push", "file": "path"}           send the text of a file as it is (a frame of megabytes that the
                                           test need not send through the control channel first)
       optional "user": only connections logged in as that user; "channel": only those subscribed to it
       -> {"sent": n}
  {"op": "drop", "refuse_ms": n, "abort": bool}
       close every data connection (abort: cut the TCP connection without a closing handshake) and
       refuse new data connections (503) for n ms -> {"dropped": n}
  {"op": "freeze", "on": bool}             stop (or resume) reading from the data connections: pings go
                                           unanswered, as with a server that hangs
  {"op": "state"}                          -> {"clients": [{"id", "user", "channels"}],
                                               "received": [{"client", "text", "time"}]}
                                           (time: the server's monotonic clock, in seconds)
  {"op": "clear"}                          forget the received frames
  {"op": "market", "rate": r, "steps": n}  set the push rate (optional) and/or step the market n times
                                           now, pushing what it publishes -> {"rate", "step", "sent"}
"""

import argparse
import asyncio
import datetime
import http
import json
import sys
import time

import websockets

from companydata import company_item
from market import Market, compact, day_serial

RESOURCE = "/$Varnok$"
CONTROL = "/control"

# Rankings: request -> (answer, data id of the ranking).
RANK_ANSWERS = {210: (212, 14), 215: (216, 15)}

FIXED_ANSWERS = {
    30: 32, 60: 62, 100: 102, 110: 112,
}


def iso_utc(epoch_seconds):
    dt = datetime.datetime.fromtimestamp(epoch_seconds, datetime.timezone.utc)
    return dt.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (dt.microsecond // 1000)


def parse_iso(text):
    """ISO 8601 text with "Z" or an offset -> epoch seconds."""
    t = text.strip()
    if t.endswith("Z") or t.endswith("z"):
        t = t[:-1] + "+00:00"
    return datetime.datetime.fromisoformat(t).timestamp()


def version_tuple(text):
    parts = []
    for p in str(text).split("."):
        digits = "".join(ch for ch in p if ch.isdigit())
        parts.append(int(digits) if digits else 0)
    return tuple(parts)


class DataClient:
    next_id = 1

    def __init__(self, ws):
        self.ws = ws
        self.id = DataClient.next_id
        DataClient.next_id += 1
        self.user = None
        self.channels = []


SEARCH_HISTORY_ID = 136
SEARCH_HISTORY_LIMIT = 100


def search_history_key(item):
    """The list's key of a keyword search item, or None when the item is not of the list's shape or
    found no stock."""
    if not isinstance(item, list) or len(item) < 5:
        return None
    stamp, keyword, count, user, codes = item[:5]
    if not isinstance(keyword, str) or not isinstance(user, str) or not isinstance(codes, list):
        return None
    if isinstance(count, bool) or not isinstance(count, int) or count <= 0:
        return None
    if not all(isinstance(code, str) for code in codes):
        return None
    try:
        if isinstance(stamp, str):
            moment = time.localtime(parse_iso(stamp))
        elif isinstance(stamp, (int, float)) and not isinstance(stamp, bool):
            moment = time.gmtime(round((stamp - 25569.0) * 86400))  # a local day count
        else:
            return None
    except (ValueError, OverflowError, OSError):
        return None
    return "%s|%s|%s" % (time.strftime("%Y-%m-%d %H:%M:%S", moment), keyword, user)


class DataServer:
    def __init__(self, users, min_version, fixtures, market, rate=0.0):
        self.users = users
        self.min_version = min_version
        self.fixtures = fixtures
        self.market = market
        self.rate = rate
        self.clients = []
        self.received = []
        self.refuse_until = 0.0
        self.frozen = False
        self.search_history = []  # [key, item], oldest first

    # ---- handshake ----

    async def process_request(self, path, headers):
        if path == CONTROL:
            return None
        if path != RESOURCE:
            return (http.HTTPStatus.NOT_FOUND, [], b"unknown resource\n")
        if time.monotonic() < self.refuse_until:
            return (http.HTTPStatus.SERVICE_UNAVAILABLE, [], b"server down\n")
        return None

    async def handler(self, ws):
        if ws.path == CONTROL:
            await self.control(ws)
        else:
            await self.data(ws)

    # ---- data connections ----

    async def data(self, ws):
        client = DataClient(ws)
        self.clients.append(client)
        if self.frozen:
            ws.transport.pause_reading()
        try:
            async for message in ws:
                if not isinstance(message, str):
                    continue
                self.received.append({"client": client.id, "text": message, "time": time.monotonic()})
                try:
                    await self.on_frame(client, message)
                except Exception as e:  # a bad frame never ends the connection
                    print("BAD FRAME %s: %s" % (message[:200], e), flush=True)
        except websockets.ConnectionClosed:
            pass
        finally:
            if client in self.clients:
                self.clients.remove(client)

    async def send(self, client, frame):
        try:
            await client.ws.send(compact(frame))
        except websockets.ConnectionClosed:
            pass

    async def on_frame(self, client, text):
        frame = json.loads(text)
        if not isinstance(frame, list) or len(frame) < 2:
            raise ValueError("not a frame")
        head = frame[0]
        if head in (1, 2, 3) and len(frame) > 3:
            await self.on_channel(client, head, frame)
            return
        if not isinstance(head, int) or isinstance(head, bool) or head <= 0:
            raise ValueError("bad command id")
        data = frame[1]
        if not isinstance(data, list):
            raise ValueError("data is not an array")
        await self.on_command(client, head, data)

    async def on_channel(self, client, channel_cmd, frame):
        channel_id = frame[1]
        if not isinstance(channel_id, str):
            raise ValueError("channel id is not a text")
        if channel_cmd == 1:
            if channel_id not in client.channels:
                client.channels.append(channel_id)
            await self.send(client, [1, channel_id, 0, []])
        elif channel_cmd == 2:
            if channel_id in client.channels:
                client.channels.remove(channel_id)
            await self.send(client, [2, channel_id, 0, []])
        else:
            for other in list(self.clients):
                if other is not client and channel_id in other.channels:
                    await self.send(other, frame)

    async def on_command(self, client, cmd, data):
        key = str(cmd)
        if cmd != 290 and key in self.fixtures:
            for frame in self.fixtures[key]:
                await self.send(client, frame)
            return
        if cmd == 290:
            await self.on_login(client, data)
        elif cmd == 20:
            await self.send(client, [22, self.market.stock_list_full()])
        elif cmd == 26:
            await self.send(client, [27, self.market.stock_list_simple()])
        elif cmd == 270:
            await self.send(client, [272, self.market.stock_list_compact()])
        elif cmd == 29:
            item = self.market.stock_simple(data[0]) if data and isinstance(data[0], str) else None
            if item is not None:
                await self.send(client, [28, [1, data[0], item]])
        elif cmd == 150:
            await self.send(client, [152, self.market.sp_logic_items()])
        elif cmd == 160:
            await self.send(client, [162, self.market.vp_logic_items()])
        elif cmd == 200:
            await self.send(client, [202, self.market.stock_themes()])
        elif cmd in RANK_ANSWERS:
            answer, data_id = RANK_ANSWERS[cmd]
            await self.send(client, [answer, self.market.rank_items(data_id)])
        elif cmd in FIXED_ANSWERS:
            await self.send(client, [FIXED_ANSWERS[cmd], []])
        elif cmd in (54, 56):
            code = data[0] if data and isinstance(data[0], str) else ""
            count = data[1] if cmd == 56 and len(data) > 1 and isinstance(data[1], int) else 250
            await self.send(client, [52, [code, self.market.day_candles(code, min(count, 1250))]])
        elif cmd == 194:
            if len(data) >= 3 and isinstance(data[0], int) and isinstance(data[1], str) \
                    and isinstance(data[2], int):
                await self.send(client, [198, [data[0], data[1], company_item(self.market, data[0], data[1]),
                                               data[2]]])
        elif cmd == 170:
            await self.send(client, [172, [1, 1, 0, 0.375]])
        elif cmd == 196:
            await self.on_item_change(data)
        elif cmd == 190 and data and data[0] == SEARCH_HISTORY_ID:
            await self.send(client, [192, [SEARCH_HISTORY_ID, [item for _, item in self.search_history]]])
        elif cmd == 190:
            data_id = data[0] if data else 0
            items = self.market.data_items(data_id) if isinstance(data_id, int) else None
            await self.send(client, [192, [data_id, items if items is not None else []]])
        elif cmd == 230:
            await self.send(client, [230, data])
        elif cmd == 330:
            local = day_serial(parse_iso(data[0])) if data and isinstance(data[0], str) else 0.0
            await self.send(client, [331, [local, day_serial(time.time())]])
        elif cmd == 340:
            now = time.time()
            lt = time.localtime(now)
            midnight = time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1))
            day = [iso_utc(midnight), iso_utc(midnight + 9 * 3600), iso_utc(midnight + 15.5 * 3600)]
            await self.send(client, [340, [4, iso_utc(now), day]])
        elif cmd == 354:
            client.user = None

    async def on_item_change(self, data):
        """A client's change of a list the server keeps for everyone: only the keyword search history."""
        if len(data) < 4 or data[0] != SEARCH_HISTORY_ID or data[2] not in (0, 1) or isinstance(data[2], bool):
            return
        item = data[3]
        key = search_history_key(item)
        if key is None:
            print("SEARCH HISTORY ITEM REFUSED %s" % compact(item)[:200], flush=True)
            return
        for entry in self.search_history:
            if entry[0] == key:
                entry[1] = item
                break
        else:
            self.search_history.append([key, item])
            del self.search_history[:-SEARCH_HISTORY_LIMIT]
        for other in list(self.clients):
            if other.user is not None:
                await self.send(other, [196, [SEARCH_HISTORY_ID, key, 0, item]])

    async def on_login(self, client, data):
        well_formed = (
            len(data) >= 6
            and isinstance(data[0], str) and isinstance(data[1], str)
            and isinstance(data[2], bool)
            and isinstance(data[3], str) and isinstance(data[4], str)
            and isinstance(data[5], int) and not isinstance(data[5], bool)
        )
        login_id = data[0] if data and isinstance(data[0], str) else ""
        password = data[1] if len(data) > 1 and isinstance(data[1], str) else ""
        if not well_formed:
            print("BAD LOGIN %s" % compact(data), flush=True)
            await self.send(client, [292, [login_id, password, 0, 0, ""]])
            return
        force, version = data[2], data[4]
        user = self.users.get(login_id)
        if user is None or user["password"] != password:
            await self.send(client, [292, [login_id, password, 0, 1, ""]])
            return
        if self.min_version and version_tuple(version) < version_tuple(self.min_version):
            await self.send(client, [292, [login_id, password, 0, 3, ""]])
            return
        others = [c for c in self.clients if c is not client and c.user == login_id]
        if others and not force:
            await self.send(client, [292, [login_id, password, 0, 2, ""]])
            return
        for other in others:
            other.user = None
            await self.send(other, [294, []])
            await other.ws.close()
        client.user = login_id
        extra = user.get("extra") or {}
        await self.send(client, [292, [login_id, password, 1, 0, compact(extra) if extra else ""]])

    # ---- control connections ----

    async def control(self, ws):
        try:
            async for message in ws:
                try:
                    request = json.loads(message)
                    answer = await self.on_control(request)
                    answer["ok"] = True
                except Exception as e:
                    answer = {"ok": False, "error": str(e)}
                await ws.send(compact(answer))
        except websockets.ConnectionClosed:
            pass

    def targets(self, request):
        user = request.get("user")
        channel = request.get("channel")
        return [c for c in self.clients
                if (user is None or c.user == user) and (channel is None or channel in c.channels)]

    async def on_control(self, request):
        op = request.get("op")
        if op == "push":
            if "file" in request:
                with open(request["file"], encoding="utf-8") as f:
                    text = f.read()
            else:
                text = request["text"] if "text" in request else compact(request["frame"])
            sent = 0
            for client in self.targets(request):
                try:
                    await client.ws.send(text)
                    sent += 1
                except websockets.ConnectionClosed:
                    pass
            return {"sent": sent}
        if op == "drop":
            refuse_ms = request.get("refuse_ms", 0)
            self.refuse_until = time.monotonic() + refuse_ms / 1000.0
            dropped = list(self.clients)
            for client in dropped:
                if request.get("abort"):
                    client.ws.transport.abort()
                else:
                    await client.ws.close(code=1001, reason="server going away")
            return {"dropped": len(dropped)}
        if op == "freeze":
            self.frozen = bool(request.get("on", True))
            for client in self.clients:
                if self.frozen:
                    client.ws.transport.pause_reading()
                else:
                    client.ws.transport.resume_reading()
            return {}
        if op == "state":
            return {
                "clients": [{"id": c.id, "user": c.user, "channels": c.channels} for c in self.clients],
                "received": self.received,
            }
        if op == "clear":
            self.received = []
            return {}
        if op == "market":
            if "rate" in request:
                self.rate = float(request["rate"])
            sent = 0
            for _ in range(int(request.get("steps", 0))):
                sent += await self.publish_step()
            return {"rate": self.rate, "step": self.market.step_count, "sent": sent}
        raise ValueError("unknown op %r" % op)


    # ---- market pushes ----

    async def publish_step(self):
        """Steps the market once and sends its publishes to the subscribed connections."""
        sent = 0
        for pub in self.market.step():
            channels = pub.ws_channels + [pub.topic]
            for client in list(self.clients):
                channel = next((c for c in channels if c in client.channels), None)
                if channel is not None:
                    await self.send(client, pub.frame(channel))
                    sent += 1
        return sent

    async def run_market(self):
        """Keeps stepping the market at the rate in force (which the control channel may change)."""
        tick = 0.05
        due = 0.0
        while True:
            await asyncio.sleep(tick)
            if self.rate <= 0 or self.frozen:
                due = 0.0
                continue
            due += self.rate * tick
            while due >= 1.0:
                due -= 1.0
                try:
                    await self.publish_step()
                except Exception as e:  # a failed push never stops the market
                    print("MARKET %s" % e, flush=True)


def load_users(args):
    users = {}
    if args.users:
        with open(args.users, encoding="utf-8") as f:
            for user_id, value in json.load(f).items():
                if isinstance(value, dict):
                    users[user_id] = {"password": value.get("password", ""), "extra": value.get("extra")}
                else:
                    users[user_id] = {"password": str(value), "extra": None}
    for item in args.user or []:
        user_id, _, password = item.partition(":")
        users[user_id] = {"password": password, "extra": None}
    if not users:
        users["demo"] = {"password": "demo", "extra": None}
    return users


async def main():
    parser = argparse.ArgumentParser(description="Local stand-in of the data server")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", action="append", help="ID:PASSWORD of a known user")
    parser.add_argument("--users", help="JSON file of known users")
    parser.add_argument("--min-version", default="", help="lowest client version accepted")
    parser.add_argument("--fixtures", help="JSON file of answers by request command")
    parser.add_argument("--seed", type=int, default=1, help="seed of the simulated market")
    parser.add_argument("--count", type=int, default=300, help="number of listed stocks")
    parser.add_argument("--market", type=float, default=0.0, metavar="RATE",
                        help="market events pushed per second to the subscribed connections")
    args = parser.parse_args()

    fixtures = {}
    if args.fixtures:
        with open(args.fixtures, encoding="utf-8") as f:
            fixtures = json.load(f)
    server = DataServer(load_users(args), args.min_version, fixtures,
                        Market(seed=args.seed, count=args.count), args.market)
    async with websockets.serve(
        server.handler, args.host, args.port,
        process_request=server.process_request,
        compression=None, ping_interval=None, max_size=64 * 1024 * 1024,
    ) as ws_server:
        port = ws_server.sockets[0].getsockname()[1]
        print("LISTENING %d" % port, flush=True)
        await server.run_market()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
