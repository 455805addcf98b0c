#!/usr/bin/env python3
"""Checks the local stand-in of the maker's servers as one stack: started on free loopback ports, it
answers the data-server login and stock lists from the seeded market, publishes channel publishes of
the protocol's shape on the broker, serves a CP949 advertisement file and obeys its test rules, writes a
settings file the client can read, and stops every child on SIGTERM; a part that ends leaves the others
running and comes back on SIGUSR1."""

import asyncio
import base64
import datetime
import http.client
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

import paho.mqtt.client as mqtt
import websockets

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOCALSTACK = os.path.join(ROOT, "localstack")
sys.path.insert(0, LOCALSTACK)

import market  # noqa: E402
import stack  # noqa: E402

PYTHON = "/usr/bin/python3"
SEED = 7


def read_until(process, prefix, timeout):
    """Output lines of a process up to and including the first that starts with prefix."""
    lines = []
    result = {}

    def reader():
        for line in process.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                result["line"] = line.rstrip("\n")
                return

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    thread.join(timeout)
    if "line" not in result:
        raise AssertionError("no %r line in time; output:\n%s" % (prefix, "\n".join(lines)))
    return lines


def http_get(url, timeout=3.0, method="GET", data=None, headers=None):
    request = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=timeout) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


async def ws_exchange(url, requests, answers_each=1):
    async with websockets.connect(url, max_size=64 * 1024 * 1024) as ws:
        answers = []
        for request in requests:
            await ws.send(json.dumps(request, ensure_ascii=False))
            for _ in range(answers_each):
                answers.append(json.loads(await asyncio.wait_for(ws.recv(), 5)))
        return answers


class StackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.settings_path = os.path.join(cls.folder.name, "varnok.settings.json")
        with open(cls.settings_path, "w", encoding="utf-8") as f:
            json.dump({"Forms": {"Main": [1, 2]}, "Servers": {"Extra": "10.0.0.1:1"}}, f)
        cls.started = time.time()
        cls.process = subprocess.Popen(
            [PYTHON, "-u", os.path.join(LOCALSTACK, "stack.py"), "--base-port", "0", "--seed", str(SEED),
             "--rate", "200", "--settings-out", cls.settings_path],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        cls.lines = read_until(cls.process, "READY", 20)
        cls.ready = time.time()
        cls.children = {}
        cls.endpoints = {}
        for line in cls.lines:
            parts = line.split()
            if parts[0] == "CHILD":
                cls.children[parts[1]] = int(parts[2])
            elif parts[0] == "ENDPOINT":
                cls.endpoints[parts[1]] = parts[2]

    @classmethod
    def tearDownClass(cls):
        if cls.process.poll() is None:
            cls.process.kill()
            cls.process.wait(5)
        cls.folder.cleanup()

    def url(self, name, path, scheme="http"):
        return "%s://%s%s" % (scheme, self.endpoints[name], path)

    # ---- the order of these tests does not matter, except the stop test, which runs last ----

    def test_a_settings_file(self):
        with open(self.settings_path, encoding="utf-8") as f:
            settings = json.load(f)
        self.assertEqual(settings["Forms"], {"Main": [1, 2]}, "other members are kept")
        servers = settings["Servers"]
        self.assertEqual(servers["Extra"], "10.0.0.1:1")
        for name in ("DataServer", "MessageBroker", "AccountServer", "MessengerServer", "ContentServer",
                     "UploadServer", "UpdateService"):
            self.assertEqual(servers[name], self.endpoints[name])
            host, port = servers[name].split(":")
            self.assertEqual(host, "127.0.0.1")
            self.assertGreater(int(port), 0)
        self.assertEqual(len({servers[n] for n in ("DataServer", "MessageBroker", "AccountServer",
                                                   "ContentServer", "UploadServer")}), 5, "distinct ports")
        self.assertEqual(settings["VuzizuUserId"], "demo")
        self.assertIs(settings["AutoSaveUserInfo"], True)
        stored = settings["VuzizuUserPwd"]
        self.assertNotIn("demo1234", stored)
        raw = base64.b64decode(stored)
        self.assertEqual(len(raw), 32, "16-byte vector and one padded block")
        self.assertEqual(stack.decipher_password(stored), "demo1234")
        self.assertNotEqual(stack.encipher_password("demo1234"), stack.encipher_password("demo1234"))
        self.assertEqual(stack.decipher_password("not base64!"), "")
        self.assertEqual(stack.decipher_password(base64.b64encode(raw[:16] + bytes(16)).decode()), "")

    def test_b_market_is_deterministic(self):
        moment = time.time()
        a, b = (market.Market(seed=SEED, clock=lambda: moment) for _ in range(2))
        other = market.Market(seed=SEED + 1, clock=lambda: moment)
        self.assertEqual(a.stock_list_full(), b.stock_list_full())
        self.assertNotEqual(a.stock_list_full(), other.stock_list_full())
        self.assertEqual([compact_frames(a.step()) for _ in range(50)],
                         [compact_frames(b.step()) for _ in range(50)])
        codes = [s.code for s in a.stocks]
        self.assertEqual(len(codes), 300)
        self.assertEqual(len(set(codes)), 300)
        self.assertEqual(len({s.name for s in a.stocks}), 300, "names are unique")
        self.assertIn("005930", codes)
        self.assertEqual({s.market for s in a.stocks}, {1, 2})
        for s in a.stocks:
            self.assertEqual(len(s.code), 6)
            self.assertTrue(s.dp <= s.l <= s.c <= s.h <= s.up, s.code)
            for price in (s.sp, s.up, s.dp, s.c):
                self.assertEqual(price % market.tick_size(price), 0, s.code)
        self.assertTrue(any(s.etf for s in a.stocks) and any(s.preferred for s in a.stocks)
                        and any(s.spac for s in a.stocks))

    def test_b_partner_and_new_high_lists(self):
        m = market.Market(seed=SEED)
        highs = {i: {row[0] for row in m.data_items(i)} for i in (110, 111, 114, 115, 116, 117)}
        self.assertTrue(all(highs.values()), "the six new-high lists are served")
        self.assertTrue(highs[110] & highs[114] & highs[116], "some stocks are at a high over every period")
        frames = [pub.frame() for _ in range(300) for pub in m.step()]
        ex = {topic: [f for f in frames if f[1] == topic] for topic in ("/tpx/", "/scx/")}
        for topic, cmd, data_id in (("/tpx/", 2147, 222), ("/scx/", 2142, 220)):
            self.assertTrue(ex[topic], topic)
            for f in ex[topic]:
                self.assertEqual(f[2], cmd)
                self.assertEqual(f[4], data_id)
                self.assertIn(f[5], (0, 1, 2))
                self.assertEqual(len(f[3]), 5)
                self.assertIn(f[3][0], ("exp01", "exp02"))
        changes = [f[3] for f in frames if f[2] == 196 and f[3][0] in highs]
        self.assertTrue(changes)
        for data_id, code, change, item in changes:
            self.assertIn(code, m.by_code)
            self.assertEqual(item, [code])

    def test_b_rankings_and_their_changes(self):
        m = market.Market(seed=SEED)
        for data_id in (14, 15):
            self.assertEqual(len(m.rank_items(data_id)), 100)
        declines = m.data_items(140)
        self.assertEqual(len(declines), 100)
        rates = [(m.by_code[c].c - m.by_code[c].sp) / m.by_code[c].sp for [c] in declines]
        self.assertEqual(rates, sorted(rates), "the largest decline first")
        self.assertTrue(all(m.by_code[c].c >= 1000 for [c] in declines), "no coin stock")
        margins = m.data_items(154)
        self.assertEqual(len(margins), 100)
        self.assertEqual([len(item[1]) for item in margins], [8] * 100)
        self.assertEqual([i[1][5] for i in margins], sorted((i[1][5] for i in margins), reverse=True))
        for code, detail in margins:
            sales, profit = detail[2], detail[3]
            self.assertAlmostEqual(detail[5], math.trunc(profit / sales * 10000) / 100, places=6, msg=code)
        seen = {}
        members = {14: {c for [c] in m.rank_items(14)}, 15: {c for [c] in m.rank_items(15)},
                   140: {c for [c] in declines}}
        for _ in range(400):
            for pub in m.step():
                if pub.cmd in (214, 217):
                    code, change, item = pub.data
                    data_id = 14 if pub.cmd == 214 else 15
                    self.assertEqual(pub.topic, "LCR" if data_id == 14 else "LVL")
                    self.assertEqual(item, [code] if change == 0 else [])
                elif pub.cmd == 196 and pub.data[0] in (140, 154):
                    data_id, code, change, item = pub.data
                    self.assertEqual(item[0], code)
                else:
                    continue
                seen[(data_id, change)] = seen.get((data_id, change), 0) + 1
                if data_id in members:
                    (members[data_id].add if change == 0 else members[data_id].discard)(code)
        self.assertEqual(set(seen), {(14, 0), (14, 2), (15, 0), (15, 2), (140, 0), (140, 2), (154, 1)})
        # The announced changes bring a client's list to what the server now answers.
        for data_id in (14, 15):
            self.assertEqual(members[data_id], {c for [c] in m.rank_items(data_id)})
        self.assertEqual(members[140], {c for [c] in m.data_items(140)})

    def test_b_capture_lists_and_their_changes(self):
        m = market.Market(seed=SEED)
        held = {data_id: {} for data_id in (156, 160, 162, 164, 226)}
        keys = {156: lambda item: "%s|%d|" % (item[0], item[1])}
        for data_id, items in held.items():
            for item in m.data_items(data_id):
                items[keys.get(data_id, lambda i: i[0])(item)] = item
        self.assertEqual([len(held[i]) for i in (160, 162, 164)], [100, 100, 100])
        self.assertEqual(sorted(no for _, _, no in m.data_items(162)), list(range(1, 101)))
        self.assertTrue(all(m.by_code[code].market == 1 for code, _, _ in m.data_items(162)))
        self.assertTrue(all(len(item) == 10 and item[1] in (0, 1) for item in m.data_items(156)))
        self.assertTrue(all(len(item) == 5 and any(item[2:]) for item in m.data_items(226)))
        seen = set()
        for _ in range(600):
            for pub in m.step():
                if pub.cmd != 196 or pub.data[0] not in held:
                    continue
                data_id, item_id, change, item = pub.data
                self.assertEqual(pub.topic, "CD")
                self.assertEqual(keys.get(data_id, lambda i: i[0])(item), item_id)
                seen.add((data_id, change))
                if change == 2:
                    held[data_id].pop(item_id)
                else:
                    self.assertEqual(change == 0, item_id not in held[data_id], (data_id, item_id))
                    held[data_id][item_id] = item
        self.assertTrue({(156, 0), (156, 1), (156, 2), (160, 1), (162, 1), (164, 1), (226, 0), (226, 2)} <= seen)
        # The announced changes bring a client's lists to what the server now answers.
        for data_id, items in held.items():
            self.assertEqual(sorted(items.values()), sorted(m.data_items(data_id)), data_id)

    def stack_market(self, matches):
        """The market as the stack drew it: its day is the one the stack started on, which is the day
        before the one the test runs on when midnight passed in between. The candidate MATCHES."""
        candidates = [market.Market(seed=SEED, clock=lambda m=m: m) for m in (self.started, self.ready)]
        return next((m for m in candidates if matches(m)), candidates[-1])

    def test_c_data_server_login_and_lists(self):
        login, simple, full, compact_list, single, scores, unknown, sp_signals, vp_signals, themes = asyncio.run(
            ws_exchange(self.url("DataServer", "/$Varnok$", "ws"),
                        [[290, ["demo", "demo1234", False, "{G}", "1.14.6.0", 1]], [26, []], [20, []], [270, []],
                         [29, ["005930"]], [190, [22, 0]], [190, [9999, 0]], [150, []], [160, []], [200, []]]))
        self.assertEqual(login, [292, ["demo", "demo1234", 1, 0, ""]])
        expected = self.stack_market(lambda m: simple == [27, m.stock_list_simple()])
        self.assertEqual(simple, [27, expected.stock_list_simple()])
        self.assertEqual(full, [22, expected.stock_list_full()])
        self.assertEqual(compact_list, [272, expected.stock_list_compact()])
        self.assertEqual(single, [28, [1, "005930", expected.stock_simple("005930")]])
        self.assertEqual(scores, [192, [22, expected.data_items(22)]])
        self.assertEqual(unknown, [192, [9999, []]])
        self.assertEqual(sp_signals, [152, expected.sp_logic_items()])
        self.assertEqual(vp_signals, [162, expected.vp_logic_items()])
        self.assertEqual(themes, [202, expected.stock_themes()])
        self.assertEqual([g[:3] for g in themes[1]], [["theme1", "실적테마", 1], ["theme2", "장기테마", 1],
                                                      ["theme3", "단기테마", 1], ["theme4", "업종상위", 2]])
        listed = {s.code for s in expected.stocks}
        for group in themes[1]:
            self.assertTrue(group[3], group[0])
            for theme_id, members in group[3]:
                self.assertTrue(members and all(len(m) == 1 and m[0] in listed for m in members), theme_id)
        self.assertEqual(len(sp_signals[1]), 30)
        for row in sp_signals[1]:
            self.assertEqual([len(row), len(row[1]), len(row[2])], [3, 7, 5])
        # Shapes the stock record readers rely on.
        for row in full[1]:
            self.assertEqual(len(row), 21)
            self.assertEqual(row[15], [])
            self.assertEqual(len(row[2]), 7)
            self.assertEqual(len(row[13]), 18)
            self.assertEqual(len(row[14]), 9)
            self.assertEqual(len(row[18]), 11)
        for row in simple[1]:
            self.assertEqual([len(part) for part in row], [13, 7, 6, 6, 18, 6])
            self.assertGreater(row[0][4], 0, "a standard price, or the client skips the stock")
        normal = [s for s in expected.stocks if s.normal_ex]
        self.assertEqual([row for row in compact_list[1] if row], [[[s.code]] for s in normal])
        self.assertIn([], compact_list[1])
        wrong = asyncio.run(ws_exchange(self.url("DataServer", "/$Varnok$", "ws"),
                                        [[290, ["demo", "wrong", False, "{G}", "1.14.6.0", 1]]]))
        self.assertEqual(wrong, [[292, ["demo", "wrong", 0, 1, ""]]])

    def test_c_day_candles(self):
        login, year, last20, unknown = asyncio.run(
            ws_exchange(self.url("DataServer", "/$Varnok$", "ws"),
                        [[290, ["demo", "demo1234", False, "{G}", "1.14.6.0", 1]], [54, ["005930"]],
                         [56, ["005930", 20]], [54, ["999999"]]]))
        self.assertEqual(login[1][2], 1)
        self.assertEqual(unknown, [52, ["999999", []]])
        self.assertEqual([year[0], year[1][0], last20[0], last20[1][0]], [52, "005930", 52, "005930"])
        expected = self.stack_market(lambda m: year[1][1][:250] == m.day_candles("005930")[:250])
        history = expected.day_candles("005930")[:250]
        self.assertEqual(year[1][1][:250], history, "the same seed gives the same history")
        self.assertEqual(last20[1][1][:20], history[-20:], "a shorter request is the end of the same history")
        self.assertLessEqual(len(year[1][1]) - 250, 1, "at most today's candle besides")
        today = market.unix_day(expected.today)
        stock = expected.by_code["005930"]
        self.assertEqual(history[-1][4], stock.pc, "the last close before today is the previous close")
        for t, o, h, lo, c, v, m in history:
            self.assertLess(t, today)
            self.assertEqual(t % 86400, 0)
            self.assertLess(time.gmtime(t).tm_wday, 5, "weekdays only")
            self.assertTrue(0 < lo <= min(o, c) <= max(o, c) <= h, (t, o, h, lo, c))
            self.assertEqual(m, v * c)
        self.assertEqual([c[0] for c in history], sorted({c[0] for c in history}), "oldest first, one a day")

    def test_c_chart_window_lists(self):
        # The chart window asks seven lists of one stock; each comes back as one item of that stock, the
        # company lists with made-up rows, the extra chart values empty.
        frames = [[290, ["demo", "demo1234", False, "{G}", "1.14.6.0", 1]]]
        asked = [[16, 20], [39, 4], [40, 5], [100, 0], [102, 0], [142, 0], [144, 0]]
        frames += [[194, [data_id, "005930", extra]] for data_id, extra in asked]
        frames += [[194, [16, "000660", 20]]]
        frames += [[194, [16, "999999", 20]]]
        answers = asyncio.run(ws_exchange(self.url("DataServer", "/$Varnok$", "ws"), frames))
        self.assertEqual(answers[0][0], 292)
        self.assertEqual([(a[0], a[1][0], a[1][1], a[1][3]) for a in answers[1:]],
                         [(198, d, "005930", e) for d, e in asked] + [(198, 16, "000660", 20), (198, 16, "999999", 20)])
        items = {a[1][0]: a[1][2] for a in answers[1:8]}
        self.assertEqual(items[16][0], "005930")
        self.assertEqual(len(items[16][1]), 20)
        self.assertTrue(all(len(day) == 5 and day[0] > 40000 for day in items[16][1]))
        self.assertGreater(items[16][1][0][0], items[16][1][1][0], "the newest day first")
        self.assertEqual(items[39][1][0], 1)
        self.assertEqual(items[40][1][0], 0)
        self.assertTrue(all(len(p) == 8 for p in items[39][1][1] + items[40][1][1]))
        self.assertEqual(items[100][0][0], "005930")
        self.assertTrue(all(len(day) == 21 for day in items[100][0][1]))
        self.assertEqual(items[102], [])
        self.assertTrue(all(len(row) == 4 for row in items[142][2]) and items[142][2])
        self.assertTrue(all(len(row) == 7 for row in items[144][2]) and items[144][2])
        self.assertRegex(items[142][2][0][1], "^[가-힣]+$")
        self.assertEqual(answers[-1][1][2], [], "an unknown stock has no list")

    def test_c_company_profile_pages(self):
        # CP949 pages; a code whose digits add up to an even number has a picture line (not at the line's start) and a
        # picture above a kilobyte, the others none.
        base = "/TORV/DataFiles/StockInfo/"
        status, body = http_get(self.url("ContentServer", base + "000660.html?123"))
        self.assertEqual(status, 200)
        text = body.decode("cp949")
        self.assertIn("(000660)</h2>", text)
        self.assertRegex(text, "[가-힣]")
        # Prices read as everywhere else in the program: with thousands separators.
        self.assertRegex(text, r"<p>기준가: \d{1,3}(,\d{3})+원</p>")
        picture_lines = [line for line in text.split("\r\n") if line.find("<img ") > 0]
        self.assertEqual(picture_lines, ['  <img src="000660.png">'])
        status, picture = http_get(self.url("ContentServer", base + "000660.png"))
        self.assertEqual(status, 200)
        self.assertTrue(picture.startswith(b"\x89PNG") and len(picture) >= 1024)
        status, body = http_get(self.url("ContentServer", base + "005930.html"))
        self.assertEqual(status, 200)
        self.assertNotIn("<img ", body.decode("cp949"))
        status, _ = http_get(self.url("ContentServer", base + "999999.html"))
        self.assertEqual(status, 404)

    def test_d_publisher_frames_reach_a_subscriber(self):
        host, port = self.endpoints["MessageBroker"].split(":")
        got = {"CD": [], "smpl/sise": []}
        done = threading.Event()
        client = mqtt.Client(client_id="stack-test", protocol=mqtt.MQTTv5)
        client.username_pw_set("varnok", "#!qelbrd!#")

        def on_connect(c, userdata, flags, reason_code, properties=None):
            c.subscribe([("CD", 0), ("smpl/sise", 0)])

        def on_message(c, userdata, message):
            got[message.topic].append(json.loads(message.payload.decode("utf-8")))
            if len(got["CD"]) >= 5 and got["smpl/sise"]:
                done.set()

        client.on_connect = on_connect
        client.on_message = on_message
        client.connect(host, int(port))
        client.loop_start()
        try:
            self.assertTrue(done.wait(8), "publishes in time: %r" % {k: len(v) for k, v in got.items()})
        finally:
            client.disconnect()
            client.loop_stop()
        # The feed modules' lists are checked by their own keys only.
        feed_ids = {data_id for feed in market.Market(seed=SEED, count=60).feeds for data_id in feed.data_ids}
        for frame in got["CD"]:
            self.assertEqual(frame[:3], [3, "CD", 196])
            data_id, item_id, change, item = frame[3]
            self.assertIn(data_id, {22, 24, 26, 28, 30, 32, 34, 90, 140, 154} | feed_ids)
            self.assertIsInstance(item_id, str)
            self.assertIn(change, (0, 1, 2))
            self.assertIsInstance(item, list)
            if data_id in feed_ids:
                # A day-candle list's item is [candle]: its key is the candle's day.
                key = str(item[0][0]) if isinstance(item[0], list) else str(item[0])
                self.assertTrue(item_id.startswith(key), "the item id is the list's key, the code first")
                continue
            if data_id == 90:
                self.assertEqual(len(item), 10)
                self.assertEqual(item[0], item_id)
            elif data_id not in feed_ids:  # the feeds' lists are checked with their feeds
                self.assertEqual(item[0], item_id, "the item id is the list's key, the stock code")
                self.assertEqual(len(item), 2 if data_id in (22, 24, 26, 28, 154) else 1)
        tick = got["smpl/sise"][0]
        self.assertEqual(tick[:3], [3, "smpl/sise", 40])
        code, candle = tick[3]
        self.assertEqual(len(code), 6)
        self.assertEqual(len(candle), 7)
        self.assertTrue(candle[2] >= candle[4] >= candle[3] > 0, "high >= close >= low")

    def test_d_only_the_servers_account_writes_the_market(self):
        """The clients' account (the program's own) reads the market; its publish on a market topic or a
        room's never reaches a subscriber, while its publish where the program publishes (a partner list's
        item change) does, and so does the servers' account's."""
        host, port = self.endpoints["MessageBroker"].split(":")
        got = []
        cond = threading.Condition()

        def connected(client_id, user, password, subscribe=None):
            ready = threading.Event()
            client = mqtt.Client(client_id=client_id, protocol=mqtt.MQTTv5)
            client.username_pw_set(user, password)

            def on_connect(c, userdata, flags, reason_code, properties=None):
                if subscribe:
                    c.subscribe([(topic, 0) for topic in subscribe])
                else:
                    ready.set()

            def on_subscribe(c, userdata, mid, reason_codes, properties=None):
                ready.set()

            def on_message(c, userdata, message):
                with cond:
                    got.append((message.topic, message.payload.decode("utf-8")))
                    cond.notify_all()

            client.on_connect = on_connect
            client.on_subscribe = on_subscribe
            client.on_message = on_message
            client.connect(host, int(port))
            client.loop_start()
            self.assertTrue(ready.wait(8 * TIME_SCALE), "%s connected" % client_id)
            return client

        def seen(topic, payload, timeout):
            with cond:
                return cond.wait_for(lambda: (topic, payload) in got, timeout * TIME_SCALE)

        subscriber = connected("acl-reader", "varnok", "#!qelbrd!#", ["CD", "/msg/root/#", "/scx/"])
        program = connected("acl-program", "varnok", "#!qelbrd!#")
        servers = connected("acl-servers", "varnok-feed", "#!feedvarnok!#")
        try:
            forged = '[3,"CD",196,[22,"005930",1,["005930",1]]]'
            chat = '[3,"/msg/root/cp01/_",2101,["forged"]]'
            change = '[3,"/scx/",2142,["exp01",45356,"005930","삼성전자",1],220,0,"id"]'
            # One connection's publishes are handled in order: what was refused would have come first.
            for topic, payload in (("CD", forged), ("/msg/root/cp01/_", chat), ("/scx/", change)):
                program.publish(topic, payload, qos=0).wait_for_publish(5)
            self.assertTrue(seen("/scx/", change, 8), "the program's own publish goes")
            with cond:
                self.assertNotIn(("CD", forged), got)
                self.assertNotIn(("/msg/root/cp01/_", chat), got)
            market = '[3,"CD",196,[22,"000000",1,["000000",1]]]'
            servers.publish("CD", market, qos=0).wait_for_publish(5)
            self.assertTrue(seen("CD", market, 8), "the servers' publish goes")
        finally:
            for client in (subscriber, program, servers):
                client.disconnect()
                client.loop_stop()

    def test_d_messenger_rooms_lists_and_broker_publishes(self):
        account = self.url("MessengerServer", "/_VarnokAdmin_", "ws")
        self.assertNotEqual(self.endpoints["MessengerServer"], self.endpoints["AccountServer"])
        companies, experts, room = asyncio.run(ws_exchange(account, [
            {"c": 216, "s": 0, "w": 0, "l": 0, "t": ""},
            {"c": 212, "s": 0, "w": 0, "l": 0, "t": ""},
            {"c": 2102, "s": 0, "w": 0, "l": 0, "t": "", "d": {"+": ["cp01", "", "2000-01-01T00:00:00.000Z"]}},
        ]))
        self.assertEqual(companies["c"], 217)
        self.assertIn({"ID": "cp01", "NAME": "바르녹투자연구소"}, json.loads(companies["t"])["+"])
        self.assertEqual(experts["c"], 213)
        names = {row["EXP_ID"]: row["EXP_NM"] for row in json.loads(experts["t"])["+"]}
        self.assertEqual(names, {"exp01": "이전문", "exp02": "최분석"})
        self.assertEqual(room["c"], 2104)
        self.assertEqual((room["d"]["cp_id"], room["d"]["ch_id"]), ("cp01", ""))
        msgs = room["d"]["+"]
        self.assertGreaterEqual(len(msgs), 3)
        for msg in msgs:
            self.assertEqual(len(msg), 5)
            self.assertGreater(msg[0][0], 2 ** 31)
            self.assertRegex(msg[0][1], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
            self.assertEqual(msg[0][2:5], ["cp01", "", 0])
        # The links of the seeded messages are the content server's: the preview page and the PDF.
        og_urls = [m[2][3] for m in msgs if m[2][3]]
        pdf_urls = [m[4][0] for m in msgs if m[4][0]]
        self.assertTrue(og_urls and pdf_urls)
        self.assertEqual(http_get(og_urls[0])[0], 200)
        status, body = http_get(pdf_urls[0])
        self.assertEqual((status, body[:5]), (200, b"%PDF-"))

        host, port = self.endpoints["MessageBroker"].split(":")
        got = []
        subscribed = threading.Event()
        arrived = threading.Event()
        client = mqtt.Client(client_id="stack-test-messenger", protocol=mqtt.MQTTv5)
        client.username_pw_set("varnok", "#!qelbrd!#")
        client.on_connect = lambda c, *_: c.subscribe("/msg/root/#", 0)
        client.on_subscribe = lambda *_: subscribed.set()

        def on_message(c, userdata, message):
            got.append(json.loads(message.payload.decode("utf-8")))
            if len(got) >= 2:
                arrived.set()

        client.on_message = on_message
        client.connect(host, int(port))
        client.loop_start()
        try:
            self.assertTrue(subscribed.wait(5))
            new = [[0, "", "", "exp01", 1], ["점검", "", "", "점검"], ["", "", "", "", "", "", 0, 0], [""]]

            async def send_and_delete():
                async with websockets.connect(account) as ws:
                    await ws.send(json.dumps({"c": 2100, "t": "", "d": {"+": new}}, ensure_ascii=False))
                    while not got:
                        await asyncio.sleep(0.05)
                    await ws.send(json.dumps({"c": 2110, "t": "", "d": {"+": ["", "exp01", got[0][3][0][0]]}}))

            asyncio.run(asyncio.wait_for(send_and_delete(), 5))
            self.assertTrue(arrived.wait(5))
        finally:
            client.disconnect()
            client.loop_stop()
        added, deleted = got
        self.assertEqual(added[:3], [3, "/msg/root/_/exp01", 2101])
        info = added[3][0]
        self.assertEqual(info[2:7], ["", "exp01", 1, "바르녹투자연구소", "이전문"])
        self.assertEqual(deleted, [3, "/msg/root/_/exp01", 2112, ["", "exp01", info[0]]])

    def test_d_stock_search_looks_through_the_markets_stocks(self):
        expected = market.Market(seed=SEED)
        stock = next(s for s in expected.stocks if "반도체" in s.name)
        semis = [s.code for s in expected.stocks if "반도체" in s.name or "반도체" in (s.industry or "")]
        prefix = stock.name[:2]
        both = [s.code for s in expected.stocks if "반도체" in s.name and prefix in s.name]
        cases = [
            ("a word", "반도체", semis),
            ("every word must be found", "반도체 " + prefix, both),
            ("a word found nowhere", "반도체 없는말", []),
            ("the code", stock.code, [stock.code]),
            ("blank", "   ", []),
        ]

        async def run():
            async with websockets.connect(self.url("AccountServer", "/_VarnokAdmin_", "ws")) as ws:
                answers = []
                for _, text, _ in cases:
                    req = {"UserId": "demo", "FormId": "SearchStockKeywordForm", "SearchText": text}
                    await ws.send(json.dumps({"c": 200, "s": 0, "w": 0, "l": 0, "t": json.dumps(req)}))
                    answer = json.loads(await asyncio.wait_for(ws.recv(), 5))
                    self.assertEqual(answer["c"], 202)
                    answers.append(json.loads(answer["t"]))
                return answers

        self.assertGreater(len(semis), 1)
        self.assertLess(len(both), len(semis))
        for (name, text, codes), answer in zip(cases, asyncio.run(run())):
            self.assertEqual(answer["Req"]["SearchText"], text, name)
            self.assertEqual(answer["StockCodes"], codes, name)

    def test_d_account_seeds_name_stocks_as_the_market_does(self):
        # The demo watch groups and the partner lists name each stock as the data server's stock list
        # does, so that a window shows one name per code.
        names = {s.code: s.name for s in market.Market(seed=SEED).stocks}
        requests = [(2001, "", {"uid": "demo", "did": 5100}), (2001, "", {"uid": "demo", "did": 5101}),
                    (2140, "", None), (2145, "", None)]

        async def run():
            async with websockets.connect(self.url("AccountServer", "/_VarnokAdmin_", "ws")) as ws:
                answers = []
                for cmd, text, data in requests:
                    request = {"c": cmd, "s": 0, "w": 0, "l": 0, "t": text}
                    if data is not None:
                        request["d"] = data
                    await ws.send(json.dumps(request))
                    answer = json.loads(await asyncio.wait_for(ws.recv(), 5))
                    self.assertEqual(answer["c"], cmd + (1 if cmd in (2140, 2145) else 0))
                    answers.append(answer["d"]["+"])
                return answers

        watch_5100, watch_5101, stock_comp, top_picks = asyncio.run(run())
        # [Idx, StockCode, Price, StockName, ...]; a title row has no code.
        named = [(r[1], r[3]) for r in watch_5100 + watch_5101 if r[1]]
        named += [(r[2], r[3]) for r in stock_comp]  # [ExpId, RegDate, StockCode, StockName, Idx]
        named += [(r[1], r[2]) for r in top_picks]  # [ExpId, StockCode, StockName, StopLossPrice, Idx]
        self.assertEqual(len(named), 9)
        for code, name in named:
            self.assertEqual(name, names.get(code), code)

    def test_d_the_messengers_login_is_no_duplicate_of_the_programs(self):
        def login(force=False):
            req = {"UserId": "demo", "UserPwd": "demo1234", "ForceLogin": force, "OpenApiType": "oatNone"}
            return {"c": 101, "s": 0, "w": 0, "l": 0, "t": json.dumps(req)}

        def result(answer):
            return json.loads(answer["t"])["LoginResult"]

        async def run():
            program = self.url("AccountServer", "/_VarnokAdmin_", "ws")
            messenger = self.url("MessengerServer", "/_VarnokAdmin_", "ws")
            async with websockets.connect(program) as first, websockets.connect(messenger) as first_messenger:
                await first.send(json.dumps(login()))
                await first_messenger.send(json.dumps(login()))
                answers = [result(json.loads(await first.recv())), result(json.loads(await first_messenger.recv()))]
                # Another program of the same user is refused on each listener without force.
                for url in (program, messenger):
                    async with websockets.connect(url) as second:
                        await second.send(json.dumps(login()))
                        answers.append(result(json.loads(await second.recv())))
                # With force, the older session of that listener is told, the other is not.
                async with websockets.connect(messenger) as second:
                    await second.send(json.dumps(login(True)))
                    answers.append(result(json.loads(await second.recv())))
                    answers.append(json.loads(await asyncio.wait_for(first_messenger.recv(), 5))["c"])
                try:
                    answers.append(json.loads(await asyncio.wait_for(first.recv(), 0.5))["c"])
                except asyncio.TimeoutError:
                    answers.append(None)
                return answers

        self.assertEqual(asyncio.run(run()),
                         ["lrSuccess", "lrSuccess", "lrAlreadyExists", "lrAlreadyExists", "lrSuccess", 102, None])

    def test_e_advertisement_file(self):
        status, body = http_get(self.url("ContentServer", "/Varnok/DataFiles/PcAD.ini?46000.25"))
        self.assertEqual(status, 200)
        with self.assertRaises(UnicodeDecodeError):
            body.decode("utf-8")  # Korean text in CP949, not UTF-8
        text = body.decode("cp949")
        blocks = [b.strip() for b in text.split("\r\n\r\n") if b.strip()]
        self.assertEqual(len(blocks), 3)
        ids = []
        for block in blocks:
            entries = dict(line.split("=", 1) for line in block.split("\r\n"))
            ids.append(entries["ID"])
            self.assertTrue(entries["LINK"].startswith("http://"))
            self.assertIn("=", entries["LINK"].split("?", 1)[1], "a value with '=' in it")
            self.assertRegex(entries["TITLE"], "[가-힣]")
            status, picture = http_get(entries["IMAGE"])
            self.assertEqual(status, 200)
            self.assertTrue(picture.startswith(b"\x89PNG"))
        self.assertEqual(len(set(ids)), 3)
        status, codes = http_get(self.url("ContentServer", "/Varnok/DataFiles/ExpertsCodes.ini"))
        self.assertEqual((status, codes.decode("cp949")), (200, "ExpertsCodes=exp01,exp02"))
        # The chat page and the viewer page are real pages with their scripts and the sanitiser beside them.
        for path, needle in (("/Varnok/msg/msg.html?v=20260313090000", b"/Varnok/lib/purify.min.js"),
                             ("/Varnok/msg/viewer.html?v=202603130900", b"viewer.js"),
                             ("/Varnok/msg/msg.js", b"window.torvMsg"), ("/Varnok/msg/viewer.js", b"imageViewer"),
                             ("/Varnok/msg/msg.css", b".bubble"), ("/Varnok/lib/purify.min.js", b"DOMPurify")):
            status, page = http_get(self.url("ContentServer", path))
            self.assertEqual(status, 200, path)
            self.assertIn(needle, page, path)
        # The chart pages are real pages with a call log of their own (test_e_chart_pages_and_their_library).
        status, page = http_get(self.url("ContentServer", "/Varnok/Chart/real_index_Chart.html?ver=1"))
        self.assertEqual(status, 200)
        self.assertIn(b"window.__calls = []", page)
        self.assertEqual(http_get(self.url("ContentServer", "/Varnok/DataFiles/Nothing.ini"))[0], 404)

    def test_e_chart_pages_and_their_library(self):
        library = "/Varnok/lib/lightweight-charts.standalone.production.js"
        pages = {"/Varnok/Chart/real_index_Chart.html": "stock", "/Varnok/Chart/real_index_Chart_torv.html": "torv",
                 "/Varnok/Chart/real_Jisu_Chart.html": "index"}
        for path, kind in pages.items():
            with self.subTest(path=path):
                status, headers, body = self.fetch(path + "?ver=20261213090000")
                self.assertEqual((status, headers["Content-Type"]), (200, "text/html; charset=utf-8"))
                page = body.decode("utf-8")
                self.assertIn('data-kind="%s"' % kind, page)
                self.assertIn('<script src="%s"></script>' % library, page)
                self.assertIn('<script src="varnok-chart.js"></script>', page)
                self.assertIn("https://www.tradingview.com/", page, "the library's attribution link")
                self.assertIn("window.__calls = []", page, "calls are recorded from the first line on")
        status, headers, body = self.fetch("/Varnok/Chart/varnok-chart.js")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/javascript; charset=utf-8"))
        script = body.decode("utf-8")
        for needed in ("window.processApp2Web = function (cmd, obj)", "window.__test = {reportDraw: false, post: post}",
                       'UI_KEY = IS_INDEX ? "UIJISU" : "UI"', "window.register(", "window.web2app(50, \"{}\")",
                       "window.web2app(60, "):
            self.assertIn(needed, script)
        for markup_sink in ("innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("):
            self.assertNotIn(markup_sink, script, "received text must never become markup or code")
        status, headers, _ = self.fetch("/Varnok/Chart/varnok-chart.css")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/css; charset=utf-8"))
        status, headers, body = self.fetch(library)
        self.assertEqual((status, headers["Content-Type"]), (200, "text/javascript; charset=utf-8"),
                         "the library is installed by scripts/install-web.sh")
        self.assertIn(b"TradingView Lightweight Charts", body[:300])
        self.assertIn(b"createChart", body)
        status, headers, body = self.fetch("/Varnok/lib/LICENSE")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/plain; charset=utf-8"))
        self.assertIn(b"Apache License", body)

    def test_e_treemap_page_and_its_library(self):
        # Every file the treemap page loads, and nothing it names that the server lacks.
        status, headers, body = self.fetch("/Varnok/treemap.html?chart=%ED%85%8C%EB%A7%88&ts=20261213090000000")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/html; charset=utf-8"))
        page = body.decode("utf-8")
        self.assertIn("window.__calls = []", page, "calls are recorded from the first line on")
        served = {"/Varnok/lib/d3-hierarchy.min.js": "text/javascript; charset=utf-8",
                  "/Varnok/treemap.js": "text/javascript; charset=utf-8",
                  "/Varnok/treemap.css": "text/css; charset=utf-8",
                  "/Varnok/lib/d3-hierarchy.LICENSE": "text/plain; charset=utf-8"}
        for name in ('<script src="/Varnok/lib/d3-hierarchy.min.js"></script>', '<script src="treemap.js"></script>',
                     '<link rel="stylesheet" href="treemap.css">'):
            self.assertIn(name, page)
        for path, content_type in served.items():
            with self.subTest(path=path):
                status, headers, body = self.fetch(path)
                self.assertEqual((status, headers["Content-Type"]), (200, content_type),
                                 "the library is installed by scripts/install-web.sh")
                if path.endswith("min.js"):
                    self.assertIn(b"treemapSquarify", body)
                    self.assertIn(b"hierarchy", body)
                if path.endswith("LICENSE"):
                    self.assertIn(b"Permission to use, copy, modify", body, "the ISC licence")
                if path == "/Varnok/treemap.js":
                    script = body.decode("utf-8")
                    for needed in ("window.loadData = function (treeText, optionsText)",
                                   "window.__test = {reportDraw: false, post: post}",
                                   "post(JSON.stringify({c: TILE_CLICK, d: tile}))",
                                   "post(JSON.stringify({c: HEADER_CLICK"):
                        self.assertIn(needed, script)
                    for markup_sink in ("innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("):
                        self.assertNotIn(markup_sink, script, "received text must never become markup or code")
        self.assertEqual(self.fetch("/Varnok/lib/d3-hierarchy.js")[0], 404, "only the named files")
        self.assertEqual(self.fetch("/Varnok/lib/../package.json")[0], 404)
        # Only the listed files of the library: nothing else of node_modules, no way out of it.
        for path in ("/Varnok/lib/", "/Varnok/lib/package.json", "/Varnok/lib/../web/package.json",
                     "/Varnok/lib/%2e%2e/package.json", "/Varnok/lib/..%2f..%2fcontentserver.py",
                     "/Varnok/lib//etc/passwd", "/Varnok/Chart/../contentserver.py", "/Varnok/Chart/package.json"):
            with self.subTest(path=path):
                self.assertEqual(self.fetch(path)[0], 404)

    def fetch(self, path):
        """Status, headers and body of a content-server address sent exactly as written."""
        host, port = self.endpoints["ContentServer"].rsplit(":", 1)
        connection = http.client.HTTPConnection(host, int(port), timeout=5)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()

    def test_f_content_rules_at_run_time(self):
        control = self.url("ContentServer", "/_control_")

        def ctl(request):
            status, body = http_get(control, method="POST", data=json.dumps(request).encode())
            self.assertEqual(status, 200)
            answer = json.loads(body)
            self.assertTrue(answer["ok"], answer)
            return answer

        path = "/Varnok/DataFiles/PcAD.ini"
        ctl({"op": "status", "path": path, "code": 503})
        self.assertEqual(http_get(self.url("ContentServer", path))[0], 503)
        ctl({"op": "status", "path": path, "code": 0})
        ctl({"op": "delay", "path": path, "ms": 1500})
        started = time.monotonic()
        with self.assertRaises(OSError):  # the client's own time-out ends the wait
            http_get(self.url("ContentServer", path), timeout=0.3)
        self.assertLess(time.monotonic() - started, 1.0)
        ctl({"op": "delay", "path": path, "ms": 0})
        self.assertEqual(http_get(self.url("ContentServer", path))[0], 200)
        self.assertFalse(json.loads(http_get(control, method="POST", data=b'{"op":"nope"}')[1])["ok"])

    def test_g_content_rules_from_the_command_line(self):
        process = subprocess.Popen(
            [PYTHON, "-u", os.path.join(LOCALSTACK, "contentserver.py"), "--port", "0",
             "--status", "/Varnok/DataFiles/PcAD.ini=500", "--delay", "/Varnok/Chart/*=400"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            lines = read_until(process, "LISTENING ", 10)
            self.assertTrue(lines[0].startswith("LISTENING_UPLOAD "), "upload port announced first")
            base = "http://127.0.0.1:%s" % lines[-1].split()[1]
            self.assertEqual(http_get(base + "/Varnok/DataFiles/PcAD.ini")[0], 500)
            started = time.monotonic()
            self.assertEqual(http_get(base + "/Varnok/Chart/IndexMChart.html?1230")[0], 200)
            self.assertGreaterEqual(time.monotonic() - started, 0.4)
            started = time.monotonic()
            self.assertEqual(http_get(base + "/Varnok/treemap.html")[0], 200)
            self.assertLess(time.monotonic() - started, 0.4)
        finally:
            process.terminate()
            process.wait(5)
            process.stdout.close()

    def test_h_upload(self):
        upload = self.url("UploadServer", "/Varnok/_imgs_/_upload_/")
        req = ["cp01", "exp01", "2024-01-02T03:04:05.6Z", "차트 1.png"]
        auth = "Basic " + base64.b64encode(b"varnok:$qezdub$").decode()
        body = b"\x89PNG fake picture"
        status, answer = http_get(upload, method="POST", data=body, headers={
            "Authorization": auth, "req_data": json.dumps(req, ensure_ascii=False).encode("utf-8").decode("latin-1")})
        self.assertEqual(status, 200)
        echoed, name, url = json.loads(answer.decode("utf-8"))
        self.assertEqual(echoed, req)
        self.assertRegex(name, r"^[A-Za-z0-9._-]+$")
        self.assertTrue(url.startswith("http://%s/" % self.endpoints["ContentServer"]))
        self.assertEqual(http_get(url), (200, body))
        self.assertEqual(http_get(upload, method="POST", data=body, headers={
            "Authorization": "Basic " + base64.b64encode(b"varnok:wrong").decode(),
            "req_data": json.dumps(req)})[0], 401)
        self.assertEqual(http_get(upload, method="POST", data=body, headers={"Authorization": auth})[0], 400)
        self.assertEqual(http_get(upload, method="POST", data=body, headers={
            "Authorization": auth, "req_data": "[1,2]"})[0], 400)

    def test_i_update_service(self):
        status, answer = http_get(self.url("UpdateService", "/_Varnok/UpdateHttpService.CheckUpdate2"),
                                  method="POST", data=b'["Varnok","1.14.6.0"]')
        self.assertEqual(status, 200)
        needed, down, notice, out = json.loads(answer)["result"]
        self.assertIs(needed, False)
        self.assertIn("ServerTime", json.loads(out))

    def test_i_update_choices_and_a_cut_installer(self):
        control = self.url("ContentServer", "/_control_")
        service = self.url("UpdateService", "/_Varnok/UpdateHttpService.CheckUpdate2")

        def ctl(request):
            self.assertTrue(json.loads(http_get(control, method="POST", data=json.dumps(request).encode())[1])["ok"])

        def check():
            return json.loads(http_get(service, method="POST", data=b'["Varnok","1.14.6.0"]')[1])["result"]

        try:
            ctl({"op": "update", "needed": True, "size": 5000, "announced": 4000})
            needed, down, notice, out = check()
            self.assertIs(needed, True)
            self.assertEqual(json.loads(out)["UpdateFileSize"], 4000)
            status, body = http_get(down)
            self.assertEqual((status, len(body)), (200, 5000))
            ctl({"op": "update", "needed": True, "size": 5000, "announced": 0, "cut": 1000})
            self.assertEqual(json.loads(check()[3])["UpdateFileSize"], 0)
            with self.assertRaises(http.client.IncompleteRead):
                http_get(down)
        finally:
            ctl({"op": "update", "needed": False, "size": 3 * 1024 * 1024})
        self.assertIs(check()[0], False)

    def test_i_maker_site_pages(self):
        for name in ("partners", "live", "signup", "privacy", "notice", "schedule", "withdrawal"):
            status, page = http_get(self.url("ContentServer", "/site/%s.html" % name))
            self.assertEqual(status, 200, name)
            self.assertIn("<h1>", page.decode("utf-8"))
        self.assertEqual(http_get(self.url("ContentServer", "/site/nothing.html"))[0], 404)

    def test_z_stop_ends_every_child(self):
        self.process.send_signal(signal.SIGTERM)
        rest, _ = self.process.communicate(timeout=10)
        self.assertEqual(self.process.returncode, 0, rest)
        self.assertIn("STOPPED", rest)
        for name, pid in self.children.items():
            self.assertFalse(os.path.exists("/proc/%d" % pid), "%s (%d) still runs" % (name, pid))
        host, port = self.endpoints["MessageBroker"].split(":")
        self.assertFalse(stack.accepts(host, int(port)), "the broker is gone too")


# How much longer than on a quiet machine a wait may take (as the C++ tests' kit reads it).
TIME_SCALE = float(os.environ.get("VARNOK_TEST_TIME_SCALE", "4") or "4")


class StackOutput:
    """Every line a stack prints, read as it comes."""

    def __init__(self, process):
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(process,), daemon=True).start()

    def _read(self, process):
        for line in process.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait(self, prefix, timeout, start=0):
        """The index of the first line from start on that starts with prefix."""
        deadline = time.monotonic() + timeout * TIME_SCALE
        with self.cond:
            while True:
                for index in range(start, len(self.lines)):
                    if self.lines[index].startswith(prefix):
                        return index
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %r line in time; output:\n%s" % (prefix, "\n".join(self.lines)))
                self.cond.wait(left)


def receive_publishes(host, port, count, timeout):
    """How many of count market publishes (on "CD") a new subscriber receives within timeout."""
    got = []
    done = threading.Event()
    client = mqtt.Client(client_id="stack-parts-test", protocol=mqtt.MQTTv5)
    client.username_pw_set("varnok", "#!qelbrd!#")
    client.on_connect = lambda c, *_: c.subscribe("CD", 0)

    def on_message(c, userdata, message):
        got.append(message.payload)
        if len(got) >= count:
            done.set()

    client.on_message = on_message
    client.connect(host, port)
    client.loop_start()
    try:
        done.wait(timeout * TIME_SCALE)
    finally:
        client.disconnect()
        client.loop_stop()
    return len(got)


class StackPartsTest(unittest.TestCase):
    """One part of the stack ends (as a user tries the client's reconnection): the others keep
    running, and SIGUSR1 starts the ended part again on its port."""

    @classmethod
    def setUpClass(cls):
        cls.process = subprocess.Popen(
            [PYTHON, "-u", os.path.join(LOCALSTACK, "stack.py"), "--base-port", "0", "--seed", str(SEED),
             "--rate", "100"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        cls.output = StackOutput(cls.process)
        ready = cls.output.wait("READY", 20)
        cls.children = {}
        cls.endpoints = {}
        for line in cls.output.lines[:ready]:
            parts = line.split()
            if parts[0] == "CHILD":
                cls.children[parts[1]] = int(parts[2])
            elif parts[0] == "ENDPOINT":
                host, port = parts[2].split(":")
                cls.endpoints[parts[1]] = (host, int(port))

    @classmethod
    def tearDownClass(cls):
        if cls.process.poll() is None:
            cls.process.send_signal(signal.SIGTERM)
            try:
                cls.process.wait(10 * TIME_SCALE)
            except subprocess.TimeoutExpired:
                cls.process.kill()
                cls.process.wait(5)

    def end_part(self, name):
        mark = len(self.output.lines)
        os.kill(self.children[name], signal.SIGTERM)
        self.output.wait("CHILD ENDED %s " % name, 10, mark)

    def restart_parts(self, name):
        mark = len(self.output.lines)
        self.process.send_signal(signal.SIGUSR1)
        line = self.output.lines[self.output.wait("CHILD RESTARTED %s " % name, 20, mark)]
        self.children[name] = int(line.split()[3])

    def assert_parts_up(self, names):
        self.assertIsNone(self.process.poll(), "the stack runs on:\n%s" % "\n".join(self.output.lines))
        for name in names:
            self.assertTrue(os.path.exists("/proc/%d" % self.children[name]), "%s still runs" % name)
        parts = {"DataServer": "data", "AccountServer": "account", "ContentServer": "content",
                 "UploadServer": "content", "MessageBroker": "broker"}
        for endpoint, name in parts.items():
            if name in names:
                self.assertTrue(stack.accepts(*self.endpoints[endpoint]), endpoint)

    def test_a_the_data_server_ended_the_others_stay_up(self):
        self.end_part("data")
        self.assertFalse(stack.accepts(*self.endpoints["DataServer"]))
        self.assert_parts_up(["account", "content", "broker", "publisher"])
        host, port = self.endpoints["ContentServer"]
        self.assertEqual(http_get("http://%s:%d/site/notice.html" % (host, port))[0], 200)
        host, port = self.endpoints["AccountServer"]
        notices = asyncio.run(ws_exchange("ws://%s:%d/" % (host, port),
                                          [{"c": 159, "t": json.dumps({"UserId": "demo"})}]))
        self.assertEqual(notices[0]["c"], 159)
        self.assertGreater(receive_publishes(*self.endpoints["MessageBroker"], 5, 8), 4,
                           "the publisher goes on")

        self.restart_parts("data")
        host, port = self.endpoints["DataServer"]
        login = asyncio.run(ws_exchange("ws://%s:%d/$Varnok$" % (host, port),
                                        [[290, ["demo", "demo1234", False, "{G}", "1.14.6.0", 1]]]))
        self.assertEqual(login, [[292, ["demo", "demo1234", 1, 0, ""]]])

    def test_b_the_broker_restarted_the_publisher_publishes_again(self):
        self.end_part("broker")
        self.assertFalse(stack.accepts(*self.endpoints["MessageBroker"]))
        self.assert_parts_up(["data", "account", "content", "publisher"])
        self.restart_parts("broker")
        # The publisher reconnects by itself, within its retry delay of at most five seconds.
        self.assertGreater(receive_publishes(*self.endpoints["MessageBroker"], 5, 10), 4,
                           "publishes after the broker came back:\n%s" % "\n".join(self.output.lines))
        self.assertTrue(os.path.exists("/proc/%d" % self.children["publisher"]), "the same publisher")



class DataServerSearchHistoryTest(unittest.TestCase):
    """The data server alone, with two users."""

    def setUp(self):
        self.process = subprocess.Popen(
            [PYTHON, "-u", os.path.join(LOCALSTACK, "dataserver.py"), "--port", "0", "--seed", str(SEED),
             "--count", "50", "--user", "demo:demo1234", "--user", "guest:guest1234"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        lines = read_until(self.process, "LISTENING", 20)
        self.port = int(lines[-1].split()[1])

    def tearDown(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
        if self.process.stdout:
            self.process.stdout.close()

    def test_search_history_list(self):
        # The keyword searches that found stocks, of every user: kept by the data server, pushed to every
        # logged-in connection as they come, and answered whole, oldest first (the client lists the newest
        # on top), at most 100.
        url = "ws://127.0.0.1:%d/$Varnok$" % self.port

        def moment(second):
            return datetime.datetime(2026, 12, 13, 1, second // 60, second % 60, tzinfo=datetime.timezone.utc)

        def item(second, keyword, count, user="demo"):
            stamp = moment(second).strftime("%Y-%m-%dT%H:%M:%S.000Z")
            return [stamp, keyword, count, user, ["%06d" % (100000 + i) for i in range(count)]]

        def key(second, keyword, user="demo"):
            return "%s|%s|%s" % (moment(second).astimezone().strftime("%Y-%m-%d %H:%M:%S"), keyword, user)

        async def run():
            async with websockets.connect(url) as searcher, websockets.connect(url) as other, \
                    websockets.connect(url) as stranger:
                for ws, user in ((searcher, "demo"), (other, "guest")):
                    await ws.send(json.dumps([290, [user, user + "1234", False, "{G}", "1.14.6.0", 1]]))
                    self.assertEqual(json.loads(await asyncio.wait_for(ws.recv(), 5))[1][2], 1)

                async def change(change_type, value):
                    await searcher.send(json.dumps([196, [136, "", change_type, value]], ensure_ascii=False))

                # name, change type, item, the key it is pushed under (None: not pushed)
                cases = [
                    ("a search with stocks reaches every logged-in connection", 0, item(1, "반도체", 3),
                     key(1, "반도체")),
                    ("no stocks: nothing", 0, item(2, "없는말", 0), None),
                    ("not the list's shape: nothing", 0, ["2026-12-13T01:00:03Z", "배터리"], None),
                    ("a removal from a client: nothing", 2, item(4, "로봇", 2), None),
                    ("an update is a change too", 1, item(5, "로봇", 2, "guest"), key(5, "로봇", "guest")),
                ]
                for name, change_type, value, pushed in cases:
                    await change(change_type, value)
                    for ws in (searcher, other):
                        if pushed:
                            frame = json.loads(await asyncio.wait_for(ws.recv(), 5))
                            self.assertEqual(frame, [196, [136, pushed, 0, value]], name)
                        else:
                            with self.assertRaises(asyncio.TimeoutError, msg=name):
                                await asyncio.wait_for(ws.recv(), 0.3)
                with self.assertRaises(asyncio.TimeoutError, msg="not logged in: no push"):
                    await asyncio.wait_for(stranger.recv(), 0.3)

                # The same second, keyword and user is the same search: it keeps its place.
                await change(0, item(1, "반도체", 4))
                for ws in (searcher, other):
                    await asyncio.wait_for(ws.recv(), 5)
                await searcher.send(json.dumps([190, [136, 0]]))
                whole = json.loads(await asyncio.wait_for(searcher.recv(), 5))
                self.assertEqual(whole, [192, [136, [item(1, "반도체", 4), item(5, "로봇", 2, "guest")]]])

                # The 101st search lets the oldest go.
                for second in range(10, 110):
                    await change(0, item(second, "키워드%d" % second, 1))
                    for ws in (searcher, other):
                        await asyncio.wait_for(ws.recv(), 5)
                await searcher.send(json.dumps([190, [136, 0]]))
                whole = json.loads(await asyncio.wait_for(searcher.recv(), 5))[1][1]
                self.assertEqual(len(whole), 100)
                self.assertEqual([whole[0][1], whole[-1][1]], ["키워드10", "키워드109"])

        asyncio.run(run())


class AccountWatchFileTest(unittest.TestCase):
    """The account server with a watch file: edits survive a restart, a damaged file is moved aside."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.file = os.path.join(self.dir, "watch.json")
        self.process = None

    def tearDown(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self):
        self.process = subprocess.Popen(
            [PYTHON, "-u", os.path.join(LOCALSTACK, "accountserver.py"), "--port", "0", "--watch-file", self.file],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = read_until(self.process, "LISTENING ", 10)[-1]
        return "ws://127.0.0.1:%s/" % line.split()[1]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process = None

    @staticmethod
    def command(cmd, **data):
        return {"c": cmd, "s": 0, "w": 0, "l": 0, "t": "", "d": dict(uid="demo", did=5100, gid=0, **data)}

    def group(self, url):
        answer = asyncio.run(ws_exchange(url, [self.command(2001)]))[0]
        return [row[1] or row[6] for row in answer["d"]["+"]]

    def test_edits_survive_a_restart(self):
        url = self.start()
        self.assertEqual(self.group(url), ["005930", "000660", "반도체", "035420"])
        edits = [self.command(2002, **{"+": [4, "035720", 0, "카카오", 0, 0, ""]}),
                 self.command(2005, sc_idx=4, tg_idx=0),
                 self.command(2002, **{"+": [1, "", 0, "", 0, 1, "구분"]}),
                 self.command(2002, **{"+": [1, "005930"]})]  # short: refused, nothing written
        answers = asyncio.run(ws_exchange(url, edits))
        self.assertEqual([a["d"]["result"] for a in answers], [True, True, True, False])
        expected = ["035720", "구분", "005930", "000660", "반도체", "035420"]
        self.assertEqual(self.group(url), expected)
        self.stop()
        self.assertEqual(self.group(self.start()), expected)

    def test_a_damaged_file_is_moved_aside(self):
        for content in ("{not json", json.dumps({"demo": {"5100": [[0, "005930"]]}})):
            with open(self.file, "w", encoding="utf-8") as f:
                f.write(content)
            url = self.start()
            self.assertEqual(self.group(url), ["005930", "000660", "반도체", "035420"])
            self.stop()
            with open(self.file + ".bad", encoding="utf-8") as f:
                self.assertEqual(f.read(), content)
            self.assertFalse(os.path.exists(self.file))

def compact_frames(pubs):
    return [market.compact(p.frame()) for p in pubs]


if __name__ == "__main__":
    unittest.main(verbosity=2)
