#!/usr/bin/env python3
"""Local stand-in of the account server.

A WebSocket server (python3-websockets 10.x) whose text frames are JSON objects with the keys
"c" (command), "s", "w", "l" (integers), "t" (text; for requests the request record's JSON text),
"d" (data object, optional), "u" and "g" (sender texts), written compactly with non-ASCII text as is.
It keeps small fixed demo data in memory: the user "demo" (password "demo1234", name "김데모") with
the partner ids "exp01,exp02", the user "guest" (password "guest1234", name "손님") who follows no
partner, three watch groups per user, points, partner lists and pushes.

Commands answered (reply with the same command unless noted):
  3 ping                      -> 3
  101 login (TLoginReq)       -> 101 TLoginResp; a second live login of the same user is refused with
                                 lrAlreadyExists unless ForceLogin, which sends 102 to the older session
  103 login information       -> 103 with an empty "t" (stored)
  125 user info               -> 125 with "d" {"+": [user object]} (keys "um", "ui", "EXP_ID", ...)
  140 trader list, 159 received pushes, 193/194/195 key/value data, 151 add group (agAlreadyExists for a
      known GroupId) and every other request/response command of the catalogue (generic success reply)
  200 stock search -> 202, 204 stock details -> 206, 210 manager list -> 211
      (with --seed/--count the search looks through the simulated market's stocks, the data server's:
      a stock is found when every space-separated word of the text is in its name or its industry, in
      the market's order; without them through a small fixed list of names)
  220 point update -> 221, 222 point history -> 223, 224 point use -> 225 (positional arrays in "d"."+")
  2001-2007 watch list: "d" {"result", ">>": the request's "d", "+" (2001 only)}; replies 2002-2007
      go to every connection of the same user id
  2140 -> 2141, 2145 -> 2146, 2150 -> 2151 partner lists in "d"."+"
  12 / 14 channel subscribe / unsubscribe: recorded and echoed to the sender
  16 channel publish: forwarded to every subscriber of the channel "t"
Messenger (the program's second connection, same path):
  212 partner list  -> 213 "t" {"result": true, "+": [{"EXP_ID", "EXP_NM", "CP_ID", "CP_NM"}]}
  216 company list  -> 217 "t" {"result": true, "+": [{"ID", "NAME"}]}
  2102 message list ("d"."+" [CpId, ChId, LastDate]) -> 2104 "d" {"cp_id", "ch_id", "+": [messages]}:
      the room's messages from LastDate on, oldest first
  2100 send ("d"."+" a message array): stored with a new id and the server's time, published as 2101
  2110 delete ("d"."+" [CpId, ChId, MsgId]): removed, published as 2112
  2114 clear the pages' cache: published as 2114
  The seeded rooms: the company cp01's market conditions (CpId "cp01", ChId "") and the partners'
  rooms ("", "exp01") and ("", "exp02"), Korean messages with a link (an Open Graph page of the
  content server), a picture and a PDF. Ids start above 2^31. With --broker the new and deleted
  messages go out on the message broker (MQTT 5, QoS 0) as [3, topic, dataCmd, data] on the topic
  "/msg/root/<CpId>/<ChId>"; --content names the content server the links point to.

--messenger-port N (0: a free port) opens a second listener for the messenger's own connection,
printed as "LISTENING_MESSENGER <port>" before "LISTENING <port>". It speaks the same protocol; logins
count per listener, so a user holds one program session and one messenger session: a second login on
the same listener without ForceLogin is refused with lrAlreadyExists, and with ForceLogin the older
session of that listener gets 102. The control channel's "kick" reaches both.

Control channel: a WebSocket connection to the path "/_control_" on the same port. Each message is
one JSON object with "op"; each gets one JSON object reply with "ok":
  {"op":"push","frame":{...}}      send a frame object (or "text": any raw text) to the clients;
                                    "conn": id or "user": user id narrows the targets; -> "sent": n
  {"op":"drop"}                     close the clients' connections ("abrupt": true cuts the TCP
                                    connection without a close handshake; "conn"/"user" narrow it)
  {"op":"kick","user":"demo"}       send kick-out 102 to the user's connections
  {"op":"received"}                 -> "frames": [{"conn","path","text"}] every text the clients sent,
                                    in order ("since": n skips the first n)
  {"op":"clear"}                    forget the received texts
  {"op":"hold","cmd":101,"on":true} a slow server: the requests of that command are received but not
                                    answered until "on": false answers them in the order they came
                                    (those of connections closed meanwhile get no answer) -> "held": n
  {"op":"published"}                -> "published": every messenger publish so far, [3, topic, cmd, data]
  {"op":"clients"}                  -> "clients": [{"conn","path","user","channels"}]
  {"op":"state","user":"demo"}      -> "watch" (groups by data id), "point", "data" of that user

Usage: accountserver.py [--host 127.0.0.1] [--port 0] [--messenger-port N] [--broker host:port]
            [--seed N --count N]
[--content host:port] [--watch-file FILE]. Prints "LISTENING <port>" once listening
(port 0 picks a free port). With --watch-file the users' watch groups are read from FILE
at start ({"user": {"5100": [rows], ...}}) and written back after every change that succeeds, so that
a watch list survives a restart of the stack; a file that cannot be read is moved aside to FILE.bad
and the demo groups are used.
"""

import argparse
import asyncio
import copy
import datetime
import itertools
import json
import os
import sys
import threading

import websockets

from market import Market

CONTROL_PATH = "/_control_"
ORIGIN = datetime.datetime(1899, 12, 30)
WATCH_DATA_IDS = (5100, 5101, 5102)
WATCH_LIMIT = 100


def dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def serial(year, month, day, hour=0, minute=0):
    """A local date-time as days since 1899-12-30 with the time of day as the fraction."""
    delta = datetime.datetime(year, month, day, hour, minute) - ORIGIN
    return delta.days + delta.seconds / 86400.0


def push_time(value):
    """A notice's time as the notice list shows it ("2024-03-05 08:50"), to the nearest minute (the
    day fraction may fall a hair short of it)."""
    moment = ORIGIN + datetime.timedelta(days=value)
    return (moment + datetime.timedelta(seconds=30)).strftime("%Y-%m-%d %H:%M")


def iso_now():
    now = datetime.datetime.now(datetime.timezone.utc)
    return now.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (now.microsecond // 1000)


def frame(cmd, text="", data=None, sub=0, wparam=0, lparam=0):
    result = {"c": cmd, "s": sub, "w": wparam, "l": lparam, "t": text}
    if data is not None:
        result["d"] = data
    result["u"] = ""
    result["g"] = ""
    return result


# The stocks the stand-in knows without a simulated market: code -> name. With one (--seed), the market's
# stocks take their place, and the seeds below (demo watch groups, partner lists) name their stocks as the
# server's stocks do: a seed row holds the code, its name comes from named_rows.
STOCKS = {
    "005930": "삼성전자",
    "005935": "삼성전자우",
    "000660": "SK하이닉스",
    "035420": "NAVER",
    "035720": "카카오",
    "005380": "현대차",
    "051910": "LG화학",
}

EXPERTS = [
    {"ti": "exp01", "tn": "이전문", "cp": "cp01", "cn": "바르녹투자연구소"},
    {"ti": "exp02", "tn": "최분석", "cp": "cp01", "cn": "바르녹투자연구소"},
]



def named_rows(rows, code_at, name_at, names):
    """Copies of seed rows, each stock's name (at name_at) the one names gives its code (at code_at); a row
    without a code (a watch group's title) stays as it is."""
    result = []
    for row in rows:
        row = list(row)
        if row[code_at]:
            row[name_at] = names[row[code_at]]
        result.append(row)
    return result


# Partner lists: [ExpId, RegDate, StockCode, StockName, Idx], [ExpId, StockCode, StockName,
# StopLossPrice, Idx] and [PushTime, GroupId, GroupName, Title, BodyText, Idx].
STOCK_COMP_SEED = [
    ["exp01", serial(2024, 3, 4), "005930", "", 1],
    ["exp01", serial(2024, 3, 4), "000660", "", 2],
    ["exp02", serial(2024, 3, 5), "035420", "", 3],
]
TOP_PICKS_SEED = [
    ["exp01", "005380", "", 235000, 1],
    ["exp02", "051910", "", 410000, 2],
]
STOCK_COMP = named_rows(STOCK_COMP_SEED, 2, 3, STOCKS)
TOP_PICKS = named_rows(TOP_PICKS_SEED, 1, 2, STOCKS)
PUSHES = [
    [serial(2024, 3, 5, 8, 50), "g1", "이전문 회원방", "장 시작 전 점검", "반도체 업종을 주목하세요.", 1],
    [serial(2024, 3, 5, 15, 40), "g2", "최분석 회원방", "마감 시황", "코스피가 1% 올랐습니다.", 2],
]

# Request/response commands answered with a plain success: command -> (operation, success value).
GENERIC_REPLIES = {
    119: ("SelectUserList", "suSuccess"),
    121: ("IDCheck", "crSuccess"),
    122: ("Signup", "srSuccess"),
    123: ("AlterUser", "auSuccess"),
    124: ("DeleteUser", "duSuccess"),
    126: ("SearchID", "siSuccess"),
    127: ("SearchIDCheck", "sicSuccess"),
    128: ("SearchPW", "swSuccess"),
    129: ("SearchPWCheck", "spcSuccess"),
    130: ("SelectThemeList", "stSuccess"),
    131: ("AddTheme", "atSuccess"),
    132: ("AlterTheme", "altSuccess"),
    133: ("DeleteTheme", "dtSuccess"),
    135: ("SelectThemeItemList", "stiSuccess"),
    136: ("AddThemeItem", "atiSuccess"),
    137: ("DeleteThemeItem", "dtiSuccess"),
    141: ("SelectTopStockList", "tslSuccess"),
    142: ("AddTopStock", "tsSuccess"),
    143: ("AlterTopStock", "atsSuccess"),
    144: ("DeleteTopStock", "dtsSuccess"),
    150: ("SelectGroupList", "sgSuccess"),
    152: ("AlterGroup", "algSuccess"),
    153: ("DeleteGroup", "dglSuccess"),
    154: ("SelectGroupUser", "sguSuccess"),
    155: ("AddGroupUser", "aguSuccess"),
    156: ("DeleteGroupUser", "dguSuccess"),
    157: ("SelectAllUser", "sauSuccess"),
    160: ("SendPush", "spSuccess"),
    161: ("SelectPushList", "splSuccess"),
}


MESSENGER_COMPANIES = [
    {"ID": "cp01", "NAME": "바르녹투자연구소"},
    {"ID": "cp02", "NAME": "한빛증권리서치"},
]
MSG_FIRST_ID = 3000000001  # above 2^31: ids travel in 64 bits
MSG_TOPIC_ROOT = "/msg/root/"
BROKER_USER = "varnok"
BROKER_PASSWORD = "#!qelbrd!#"


def msg_time(value):
    """A UTC date-time as the messenger writes it: three digits after the point, then Z."""
    value = value.astimezone(datetime.timezone.utc)
    return value.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (value.microsecond // 1000)


def read_msg_time(text):
    """A messenger time text (ISO 8601 with Z or an offset) as an aware date-time; None if unreadable."""
    if not isinstance(text, str) or not text:
        return None
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None


def html_body(text, link=None):
    """The body as the sender stores it: escaped text, line breaks as <BR/>, the link as an anchor."""
    def esc(value):
        return (value.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;")
                .replace(">", "&gt;").replace("'", "&apos;"))
    body = esc(text).replace("\n", "&lt;BR/&gt;")
    if link:
        anchor = '<a href="%s" target="_blank">%s</a>' % (link, link)
        body = body.replace(esc(link), esc(anchor))
    return body


def messenger_rooms():
    """(CpId, ChId) -> (type, company name, channel name) of the seeded rooms."""
    return {
        ("cp01", ""): (0, "바르녹투자연구소", ""),
        ("", "exp01"): (1, "바르녹투자연구소", "이전문"),
        ("", "exp02"): (1, "바르녹투자연구소", "최분석"),
    }


def seed_messages(content):
    """The seeded messages of every room, oldest first, their times within the last three days."""
    base = "http://%s" % content
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    og_page = base + "/Varnok/msg/og.html"
    og = [base + "/Varnok/msg/icons/og-news.png", "반도체 업종 & 2차전지 점검", "오늘의 시황 \"요약\"",
          og_page, "바르녹투자연구소", "2024-03-05", 640, 480]
    no_og = ["", "", "", "", "", "", 0, 0]
    pdf = [base + "/Varnok/msg/report.pdf", "바르녹 주간 리포트", "report.pdf", True,
           base + "/Varnok/msg/icons/report-page1.png"]
    no_pdf = ["", "", "", False, ""]
    rows = [
        (("cp01", ""), 50, "장 시작 전 시황: 미국 증시 강세로 반도체 업종 상승 출발이 예상됩니다.", None, no_og, "", no_pdf),
        (("cp01", ""), 30, "오늘의 시황 요약입니다. 자세한 내용은 " + og_page + " 를 참고하세요.", og_page, og, "", no_pdf),
        (("cp01", ""), 10, "이번 주 리포트를 올립니다.", None, no_og, "", pdf),
        (("", "exp01"), 40, "삼성전자 눌림목 구간입니다. 분할 매수 관점으로 접근하세요.", None, no_og, "", no_pdf),
        (("", "exp01"), 20, "차트 첨부합니다.", None, no_og, base + "/Varnok/msg/icons/chart-005930.png", no_pdf),
        (("", "exp02"), 25, "NAVER 실적 발표 앞두고 변동성 확대에 유의하세요.", None, no_og, "", no_pdf),
    ]
    rooms = messenger_rooms()
    result = []
    for index, (room, hours_ago, text, link, og_part, image, pdf_part) in enumerate(rows):
        kind, cp_name, ch_name = rooms[room]
        when = msg_time(now - datetime.timedelta(hours=hours_ago))
        result.append([
            [MSG_FIRST_ID + index, when, room[0], room[1], kind, cp_name, ch_name],
            [text[:64], when, "", html_body(text, link)],
            list(og_part), [image], list(pdf_part),
        ])
    return result


class MessengerBroker:
    """The account server's publishing link to the message broker (MQTT 5 over TCP, QoS 0)."""

    def __init__(self, host_port):
        import paho.mqtt.client as mqtt  # only when a broker is named
        host, _, port = host_port.rpartition(":")
        self.client = mqtt.Client(client_id="accountserver-%d" % id(self), protocol=mqtt.MQTTv5)
        self.client.username_pw_set(BROKER_USER, BROKER_PASSWORD)
        self.client.reconnect_delay_set(min_delay=1, max_delay=2)
        self.connected = threading.Event()
        self.client.on_connect = lambda *args, **kw: self.connected.set()
        self.client.on_disconnect = lambda *args, **kw: self.connected.clear()
        self.client.connect_async(host or "127.0.0.1", int(port), keepalive=30)
        self.client.loop_start()

    def publish(self, topic, value):
        if not self.connected.is_set():
            print("broker not connected: %s dropped" % topic, file=sys.stderr)
            return False
        return self.client.publish(topic, dumps(value), qos=0).rc == 0


# A new user's watch groups by data id: [Idx, StockCode, Price, StockName, ..., Title].
WATCH_SEED = {
    5100: [
        [0, "005930", 71000, "", 0, 0, ""],
        [1, "000660", 0, "", 1, 0, ""],
        [2, "", 0, "", 0, 1, "반도체"],
        [3, "035420", 0, "", 0, 0, ""],
    ],
    5101: [[0, "035720", 0, "", 0, 0, ""]],
    5102: [],
}


def new_user(user_id, password, name, level_id, exp_id, names=STOCKS):
    """A user with the demo watch groups, their stocks named by names (code -> name)."""
    return {
        "password": password,
        "info": {
            "um": name, "ui": user_id, "up": password, "tp": "010-1234-5678",
            "ma": user_id + "@varnok.local", "jd": "2023-01-15", "ul": str(level_id), "POINT": 15000,
            "MGR_ID": "mgr01", "MGR_NM": "박매니저", "EXP_ID": exp_id, "EXP_NM": "이전문,최분석",
            "MY_REF_CD": "REF-" + user_id.upper(),
        },
        "level_id": level_id,
        "point": 15000,
        "history": [],
        "watch": {data_id: named_rows(rows, 1, 3, names) for data_id, rows in WATCH_SEED.items()},
        "data": {},
    }


class Conn:
    def __init__(self, conn_id, ws, path, role="account"):
        self.id = conn_id
        self.ws = ws
        self.path = path
        self.user = None
        self.role = role
        self.watch_users = set()


def valid_rows(rows):
    return isinstance(rows, list) and len(rows) <= WATCH_LIMIT and all(
        isinstance(r, list) and len(r) >= 7 and isinstance(r[0], int) for r in rows)


class AccountServer:
    def __init__(self, broker=None, content="127.0.0.1:8080", watch_file=None, market=None):
        # The stocks the keyword search and the stock details know: code -> (name, industry).
        self.stocks = {code: (name, "") for code, name in STOCKS.items()} if market is None else {
            s.code: (s.name, s.industry or "") for s in market.stocks}
        self.names = {code: name for code, (name, _) in self.stocks.items()}
        self.stock_comp = named_rows(STOCK_COMP_SEED, 2, 3, self.names)
        self.top_picks = named_rows(TOP_PICKS_SEED, 1, 2, self.names)
        self.broker = MessengerBroker(broker) if broker else None
        self.messages = seed_messages(content)
        self.next_msg_id = MSG_FIRST_ID + len(self.messages)
        self.published = []
        self.watch_file = watch_file
        self.users = {
            "demo": new_user("demo", "demo1234", "김데모", 0, "exp01,exp02", self.names),
            "guest": new_user("guest", "guest1234", "손님", 0, "", self.names),
        }
        self.users["guest"]["info"]["EXP_NM"] = ""
        self.conns = {}
        self.ids = itertools.count(1)
        self.received = []
        self.channels = {}
        self.groups = set()
        self.login_info = {}
        self.held = {}  # command -> [(conn, text)] received and not answered yet
        self.load_watch()

    # ---- the watch groups' file ----

    def load_watch(self):
        if not self.watch_file or not os.path.exists(self.watch_file):
            return
        try:
            with open(self.watch_file, encoding="utf-8") as f:
                stored = json.load(f)
            if not isinstance(stored, dict):
                raise ValueError("not an object")
            groups = {}
            for user_id, watch in stored.items():
                if not isinstance(watch, dict):
                    raise ValueError("groups of %r" % user_id)
                groups[user_id] = {}
                for data_id in WATCH_DATA_IDS:
                    rows = watch.get(str(data_id), [])
                    if not valid_rows(rows):
                        raise ValueError("group %d of %r" % (data_id, user_id))
                    groups[user_id][data_id] = sorted(rows, key=lambda r: r[0])
        except (OSError, ValueError) as e:
            print("watch file %s unreadable (%s); moved to .bad" % (self.watch_file, e), file=sys.stderr, flush=True)
            try:
                os.replace(self.watch_file, self.watch_file + ".bad")
            except OSError:
                pass
            return
        for user_id, watch in groups.items():
            user = self.users.get(user_id)
            if user is None:
                user = self.users[user_id] = new_user(user_id, "", user_id, 0, "", self.names)
            user["watch"] = watch

    def save_watch(self):
        if not self.watch_file:
            return
        stored = {uid: {str(k): v for k, v in user["watch"].items()} for uid, user in self.users.items()}
        temp = self.watch_file + ".tmp"
        try:
            with open(temp, "w", encoding="utf-8") as f:
                json.dump(stored, f, ensure_ascii=False)
            os.replace(temp, self.watch_file)
        except OSError as e:
            print("watch file %s not written (%s)" % (self.watch_file, e), file=sys.stderr, flush=True)

    # ---- connections ----

    async def messenger_handler(self, ws, path=None):
        await self.handler(ws, path, "messenger")

    async def handler(self, ws, path=None, role="account"):
        path = path if path is not None else ws.path
        if path == CONTROL_PATH:
            await self.control(ws)
            return
        conn = Conn(next(self.ids), ws, path, role)
        self.conns[conn.id] = conn
        try:
            async for message in ws:
                if isinstance(message, bytes):
                    continue
                self.received.append({"conn": conn.id, "path": path, "text": message})
                try:
                    await self.on_frame(conn, message)
                except Exception as error:  # a bad request never ends the connection
                    print("frame error: %r in %s" % (error, message[:200]), file=sys.stderr)
        except websockets.ConnectionClosed:
            pass
        finally:
            self.conns.pop(conn.id, None)
            for members in self.channels.values():
                members.discard(conn.id)

    async def send(self, conn, value):
        text = value if isinstance(value, str) else dumps(value)
        try:
            await conn.ws.send(text)
            return True
        except websockets.ConnectionClosed:
            return False

    def targets(self, request):
        conns = list(self.conns.values())
        if "conn" in request:
            conns = [c for c in conns if c.id == request["conn"]]
        if "user" in request:
            conns = [c for c in conns if c.user == request["user"]]
        return conns

    def user_conns(self, user_id, sender):
        result = [sender]
        for c in self.conns.values():
            if c is not sender and (c.user == user_id or user_id in c.watch_users):
                result.append(c)
        return result

    # ---- frames ----

    async def on_frame(self, conn, text):
        try:
            request = json.loads(text)
        except ValueError:
            return
        if not isinstance(request, dict):
            return
        cmd = request.get("c", 0)
        if cmd in self.held:
            self.held[cmd].append((conn, text))
            return
        param = request.get("t", "") or ""
        data = request.get("d")
        if cmd == 3:
            await self.send(conn, frame(3))
        elif cmd in (12, 14):
            members = self.channels.setdefault(param, set())
            if cmd == 12:
                members.add(conn.id)
            else:
                members.discard(conn.id)
            await self.send(conn, frame(cmd, param))
        elif cmd == 16:
            for member in list(self.channels.get(param, ())):
                if member in self.conns:
                    await self.send(self.conns[member], request)
        elif cmd == 101:
            await self.login(conn, json.loads(param))
        elif cmd == 103:
            info = json.loads(param)
            self.login_info[info.get("UserId", "")] = info
            await self.send(conn, frame(103))
        elif cmd == 125:
            await self.user_info(conn, json.loads(param))
        elif cmd == 140:
            await self.reply(conn, cmd, "SelectTraderList", json.loads(param), "tlSuccess", {"+": EXPERTS})
        elif cmd == 151:
            request_record = json.loads(param)
            group_id = request_record.get("GroupId", "")
            result = "agAlreadyExists" if group_id in self.groups else "agSuccess"
            self.groups.add(group_id)
            await self.reply(conn, cmd, "AddGroup", request_record, result)
        elif cmd == 159:
            # Each received notice: "pti" its title, "pt" when it came, "ptx" its text.
            rows = [{"pti": p[3], "pt": push_time(p[0]), "ptx": p[4]} for p in PUSHES]
            await self.reply(conn, cmd, "RecvPushList", json.loads(param), "rplSuccess", {"+": rows})
        elif cmd in (193, 194, 195):
            await self.key_value(conn, cmd, json.loads(param))
        elif cmd in GENERIC_REPLIES:
            operation, success = GENERIC_REPLIES[cmd]
            await self.reply(conn, cmd, operation, json.loads(param), success, {"+": []})
        elif cmd == 200:
            req = json.loads(param)
            text = req.get("SearchText", "")
            words = text.split() if isinstance(text, str) else []
            codes = [code for code, (name, industry) in self.stocks.items()
                     if words and all(word in name or word in industry or word == code for word in words)]
            await self.send(conn, frame(202, dumps({"Req": req, "StockCodes": codes})))
        elif cmd == 204:
            req = json.loads(param)
            name = self.stocks.get(req.get("StockCode", ""), ("", ""))[0]
            details = {"Req": req, "Html": "<p>%s</p>" % name, "Text": name}
            await self.send(conn, frame(206, dumps(details)))
        elif cmd == 210:
            await self.send(conn, frame(211, dumps({"+": [{"MGR_ID": "mgr01", "MGR_NM": "박매니저"}]})))
        elif cmd in (220, 222, 224):
            await self.points(conn, cmd, (data or {}).get("+", []))
        elif 2001 <= cmd <= 2007:
            await self.watch(conn, cmd, data or {})
        elif cmd == 212:
            rows = [{"EXP_ID": e["ti"], "EXP_NM": e["tn"], "CP_ID": e["cp"], "CP_NM": e["cn"]}
                    for e in EXPERTS if not param or e["cp"] == param]
            await self.send(conn, frame(213, dumps({"result": True, "+": rows})))
        elif cmd == 216:
            await self.send(conn, frame(217, dumps({"result": True, "+": MESSENGER_COMPANIES})))
        elif cmd in (2100, 2102, 2110, 2114):
            await self.messenger(conn, cmd, data or {})
        elif cmd == 2140:
            rows = [r for r in self.stock_comp if not param or r[0] == param]
            await self.send(conn, frame(2141, data={"+": rows}))
        elif cmd == 2145:
            await self.send(conn, frame(2146, data={"+": self.top_picks}))
        elif cmd == 2150:
            await self.send(conn, frame(2151, data={"+": PUSHES}))

    # ---- messenger ----

    def publish(self, cp_id, ch_id, data_cmd, data):
        topic = MSG_TOPIC_ROOT + "%s/%s" % (cp_id or "_", ch_id or "_")
        value = [3, topic, data_cmd, data]
        self.published.append(value)
        if self.broker:
            self.broker.publish(topic, value)

    async def messenger(self, conn, cmd, data):
        items = data.get("+") if isinstance(data, dict) else None
        items = items if isinstance(items, list) else []
        if cmd == 2102:
            if len(items) < 3:
                return
            cp_id, ch_id = str(items[0]), str(items[1])
            since = read_msg_time(items[2])
            rows = []
            for msg in self.messages:
                info = msg[0]
                if info[2] != cp_id or info[3] != ch_id:
                    continue
                when = read_msg_time(info[1])
                if since is None or when is None or when >= since:
                    rows.append(msg)
            await self.send(conn, frame(2104, data={"cp_id": cp_id, "ch_id": ch_id, "+": rows}))
        elif cmd == 2100:
            if len(items) < 4 or not all(isinstance(part, list) for part in items[:4]):
                return
            msg = copy.deepcopy(items)
            while len(msg) < 5:
                msg.append(["", "", "", False, ""])
            info = msg[0] + [""] * max(0, 7 - len(msg[0]))
            room = messenger_rooms().get((str(info[2]), str(info[3])))
            info[0] = self.next_msg_id
            self.next_msg_id += 1
            info[1] = msg_time(datetime.datetime.now(datetime.timezone.utc))
            if room:
                info[4], info[5], info[6] = room
            msg[0] = info
            self.messages.append(msg)
            self.publish(info[2], info[3], 2101, msg)
        elif cmd == 2110:
            if len(items) < 3:
                return
            cp_id, ch_id, msg_id = str(items[0]), str(items[1]), items[2]
            self.messages = [m for m in self.messages
                             if not (m[0][0] == msg_id and m[0][2] == cp_id and m[0][3] == ch_id)]
            self.publish(cp_id, ch_id, 2112, [cp_id, ch_id, msg_id])
        elif cmd == 2114:
            self.publish("", "", 2114, [])

    async def reply(self, conn, cmd, operation, request_record, result, data=None):
        body = {operation + "Request": request_record, operation + "Result": result}
        await self.send(conn, frame(cmd, dumps(body), data))

    async def login(self, conn, req):
        user_id = req.get("UserId", "")
        user = self.users.get(user_id)
        resp = {
            "LoginRequest": req, "LoginResult": "lrSuccess", "HtsId": "", "OpenApiType": req.get("OpenApiType", "oatNone"),
            "UserId": "", "UserLevelId": 0, "UserLevel": "ulNone", "CpId": "", "CpName": "", "LoginResultExt": 0,
            "ExpId": "",
        }
        # Sessions count per listener: the program's session and its messenger's are no duplicates.
        others = [c for c in self.conns.values() if c is not conn and c.user == user_id and c.role == conn.role]
        if user is None:
            resp["LoginResult"] = "lrInvalidUserid"
        elif req.get("UserPwd", "") != user["password"]:
            resp["LoginResult"] = "lrInvalidUserPw"
        elif others and not req.get("ForceLogin", False):
            resp["LoginResult"] = "lrAlreadyExists"
        else:
            for other in others:
                other.user = None
                await self.send(other, frame(102))
            conn.user = user_id
            levels = {2: "ulExpert", 3: "ulAdmin", 7: "ulMaster"}
            resp.update({
                "UserId": user_id, "UserLevelId": user["level_id"], "UserLevel": levels.get(user["level_id"], "ulNone"),
                "CpId": "cp01", "CpName": "바르녹투자연구소", "ExpId": user["info"]["EXP_ID"],
            })
        await self.send(conn, frame(101, dumps(resp)))

    async def user_info(self, conn, req):
        user = self.users.get(req.get("UserId", ""))
        if user is None:
            await self.reply(conn, 125, "SelectUserInfo", req, "suiError", {"+": []})
            return
        info = dict(user["info"], POINT=user["point"])
        await self.reply(conn, 125, "SelectUserInfo", req, "suiSuccess", {"+": [info]})

    async def key_value(self, conn, cmd, req):
        user = self.users.get(req.get("UserId", ""))
        store = user["data"] if user else {}
        key = req.get("DataKey", "")
        if cmd == 193:
            if user:
                store[key] = req.get("DataValue", "")
            await self.reply(conn, cmd, "DataSet", req, "dsSuccess" if user else "dsError")
        elif cmd == 194:
            found = user is not None and key in store
            await self.reply(conn, cmd, "DataGet", req, "dgSuccess" if found else "dgError",
                             {"DataKey": key, "DataValue": store.get(key, "")})
        else:
            found = user is not None and key in store
            store.pop(key, None)
            await self.reply(conn, cmd, "DataDelete", req, "ddSuccess" if found else "ddError")

    # ---- points ----

    async def points(self, conn, cmd, req):
        user = self.users.get(req[0] if req else "")
        if cmd == 220:
            # [UserId, NewPoint, ReqPoint, DeltaPoint, OpId, OpType, OpDesc, ShowMsg]
            ok = user is not None and len(req) >= 8
            if ok:
                user["point"] = req[1]
                self.add_history(user, req[5], req[2], req[3], req[4], req[6])
            await self.send(conn, frame(221, data={"+": [req, ok, "" if ok else "사용자가 없습니다."]}))
        elif cmd == 222:
            # [UserId, Offset, Count]
            offset = req[1] if len(req) > 1 else 0
            count = req[2] if len(req) > 2 else 0
            items = []
            point = [req[0] if req else "", "", 0, iso_now()]
            if user is not None:
                point = [req[0], user["info"]["um"], user["point"], iso_now()]
                items = user["history"][offset:offset + count]
            await self.send(conn, frame(223, data={"+": [req, [point, items]]}))
        else:
            # [UserId, ReqType, ReqPoint, TotalPoint]
            req_type = req[1] if len(req) > 1 else 0
            amount = req[2] if len(req) > 2 else 0
            error = ""
            if user is None:
                error = "사용자가 없습니다."
            elif req_type not in (1, 2):
                error = "요청 종류가 올바르지 않습니다."
            elif amount <= 0 or amount > user["point"]:
                error = "포인트가 부족합니다."
            else:
                self.add_history(user, req_type, amount, 0, "", "결제 요청" if req_type == 1 else "출금 요청")
            await self.send(conn, frame(225, data={"+": [req, not error, error]}))

    @staticmethod
    def add_history(user, op_type, req_point, delta, op_id, desc):
        names = ["", "결제 요청", "출금 요청", "적립", "결제", "출금"]
        op_name = names[op_type] if 0 <= op_type < len(names) else ""
        number = len(user["history"]) + 1
        user["history"].insert(0, [number, op_type, user["point"], req_point, delta, op_id, op_name, desc, iso_now()])

    # ---- watch list ----

    async def watch(self, conn, cmd, req):
        user_id = req.get("uid", "")
        data_id = req.get("did", 0)
        user = self.users.get(user_id)
        if user is None:
            user = self.users[user_id] = new_user(user_id, "", user_id, 0, "", self.names)
            for rows in user["watch"].values():
                rows.clear()
        conn.watch_users.add(user_id)
        rows = user["watch"].get(data_id)
        reply = {"result": False, ">>": req}
        if cmd == 2001:
            reply["result"] = rows is not None
            reply["+"] = copy.deepcopy(rows or [])
            await self.send(conn, frame(cmd, data=reply))
            return
        if rows is not None:
            reply["result"] = self.apply_watch(rows, cmd, req)
            if reply["result"]:
                self.save_watch()
        for target in self.user_conns(user_id, conn):
            await self.send(target, frame(cmd, data=reply))

    @staticmethod
    def renumber(rows):
        for i, row in enumerate(rows):
            row[0] = i

    def apply_watch(self, rows, cmd, req):
        row = req.get("+")
        if cmd in (2002, 2003, 2004) and (not isinstance(row, list) or len(row) < 7):
            return False
        if cmd == 2002:
            return self.insert_row(rows, list(row))
        if cmd == 2003:
            for i, old in enumerate(rows):
                if old[0] == row[0]:
                    rows[i] = list(row)
                    return True
            return False
        if cmd == 2004:
            kept = [r for r in rows if r[0] != row[0]]
            found = len(kept) != len(rows)
            rows[:] = sorted(kept, key=lambda r: r[0])
            self.renumber(rows)
            return found
        if cmd == 2005:
            source = next((r for r in rows if r[0] == req.get("sc_idx")), None)
            if source is None:
                return False
            rows.remove(source)
            self.renumber(rows)
            moved = list(source)
            moved[0] = req.get("tg_idx", 0)
            return self.insert_row(rows, moved)
        target = next((r for r in rows if r[0] == req.get("idx")), None)
        if target is None:
            return False
        if cmd == 2006:
            target[4] = 1 if req.get("hl") else 0
            return True
        if cmd == 2007:
            if target[1] != req.get("sc", ""):
                return False
            target[2] = req.get("ap", 0)
            return True
        return False

    def insert_row(self, rows, row):
        if len(rows) >= WATCH_LIMIT:
            return False
        rows.sort(key=lambda r: r[0])
        position = row[0]
        if position < 0:
            rows.insert(0, row)
        elif position < len(rows):
            rows.insert(position, row)
        else:
            rows.append(row)
        self.renumber(rows)
        return True

    # ---- control channel ----

    async def control(self, ws):
        try:
            async for message in ws:
                try:
                    request = json.loads(message)
                    answer = await self.control_op(request)
                except Exception as error:
                    answer = {"ok": False, "error": repr(error)}
                await ws.send(dumps(answer))
        except websockets.ConnectionClosed:
            pass

    async def control_op(self, request):
        op = request.get("op")
        if op == "push":
            value = request["text"] if "text" in request else request.get("frame", {})
            sent = 0
            for conn in self.targets(request):
                sent += 1 if await self.send(conn, value) else 0
            return {"ok": True, "sent": sent}
        if op == "drop":
            conns = self.targets(request)
            for conn in conns:
                if request.get("abrupt"):
                    conn.ws.transport.abort()
                else:
                    await conn.ws.close(1001, "dropped")
            return {"ok": True, "dropped": len(conns)}
        if op == "kick":
            conns = [c for c in self.conns.values() if c.user == request.get("user")]
            for conn in conns:
                await self.send(conn, frame(102))
            return {"ok": True, "sent": len(conns)}
        if op == "received":
            return {"ok": True, "frames": self.received[request.get("since", 0):]}
        if op == "published":
            return {"ok": True, "published": self.published}
        if op == "clear":
            self.received.clear()
            return {"ok": True}
        if op == "hold":
            cmd = request.get("cmd")
            if request.get("on", True):
                self.held.setdefault(cmd, [])
                return {"ok": True, "held": len(self.held[cmd])}
            waiting = self.held.pop(cmd, [])
            for conn, text in waiting:
                if self.conns.get(conn.id) is conn:
                    await self.on_frame(conn, text)
            return {"ok": True, "held": len(waiting)}
        if op == "clients":
            clients = []
            for conn in self.conns.values():
                channels = sorted(ch for ch, members in self.channels.items() if conn.id in members)
                clients.append({"conn": conn.id, "path": conn.path, "user": conn.user, "channels": channels,
                                "role": conn.role})
            return {"ok": True, "clients": clients}
        if op == "state":
            user = self.users.get(request.get("user", ""))
            if user is None:
                return {"ok": False, "error": "no such user"}
            watch = {str(k): v for k, v in user["watch"].items()}
            return {"ok": True, "watch": watch, "point": user["point"], "data": user["data"]}
        return {"ok": False, "error": "unknown op %r" % op}


async def main():
    parser = argparse.ArgumentParser(description="Local stand-in of the account server")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--messenger-port", type=int, help="port of the messenger's listener (0: a free port)")
    parser.add_argument("--broker", default="", help="host:port of the message broker for the messenger")
    parser.add_argument("--content", default="127.0.0.1:8080", help="host:port of the content server")
    parser.add_argument("--watch-file", help="file that keeps the users' watch groups across restarts")
    parser.add_argument("--seed", type=int, help="seed of the simulated market the stock search looks through")
    parser.add_argument("--count", type=int, default=300, help="number of listed stocks of that market")
    args = parser.parse_args()
    market = Market(seed=args.seed, count=args.count) if args.seed is not None else None
    server = AccountServer(args.broker or None, args.content, args.watch_file, market)
    options = {"compression": None, "ping_interval": None, "max_size": 16 * 1024 * 1024}
    messenger_server = None
    if args.messenger_port is not None:
        messenger_server = await websockets.serve(server.messenger_handler, args.host, args.messenger_port,
                                                  **options)
        print("LISTENING_MESSENGER %d" % messenger_server.sockets[0].getsockname()[1], flush=True)
    async with websockets.serve(server.handler, args.host, args.port, **options) as ws_server:
        port = ws_server.sockets[0].getsockname()[1]
        print("LISTENING %d" % port, flush=True)
        await asyncio.Future()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
