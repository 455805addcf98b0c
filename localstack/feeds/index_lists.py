"""The index lists of the simulated market: what the index chart windows and the minute-chart window draw.

Item arrays (the data of 192, and the item of each 196 change on "CD"):
    80, 82      KOSPI / KOSDAQ composite day candles: [[day serial, O, H, L, C, V, M]] with the index in
                hundredths; item id the day's text
    10000+code  a KOSPI sector's day candles (10001 the composite), 11000+code a KOSDAQ sector's (11001):
                the same arrays
    120         the daily supply/demand of each sector: [code, [[day serial, F, K, R, 9 group figures,
                index, change, rate, volume, traded value], ...]] newest day first, amounts in millions
    200         today's summary of the two composites: [upcode, name, index, change, change %, volume,
                volume rate, rising, upper limit, unchanged, falling, lower limit, listed, foreign, inst.]
    202, 204    the market indicators per day: [market, "YYYY-MM-DD", index, change, change %, volume,
                traded value, deposits, receivables, credit balance, futures deposits, 0, 0, 0, 0]
                (amounts in hundreds of millions); item id "market|date"
    232, 234    investor amounts per minute: ["HHMM", foreigners, individuals, institutions]
    236         six summary rows: [type 1..6, value, change, rate, foreign, inst., open, high, low, base]
    510, 512    the composites' 1-minute values: ["HHMM", value]

The minute lists run from 09:00 to the current minute of the session (the whole session outside it).
Every EVERY-th market step adds the next minute (or renews the last one) of 510, 512, 232 and 234 and
renews today's candles, the summary rows and today's counts. The feed draws from a random stream of
its own."""

import random
import sys
import time

EVERY = 3
CANDLE_DAYS = 250
SP_DAYS = 120
INDICATOR_DAYS = 60
COMPOSITES = {80: ("0001", "01", 1), 82: ("1001", "001", 2)}  # data id -> upcode, sector, market
MINUTE_IDS = {510: "0001", 512: "1001"}
INVESTOR_IDS = {232: "0001", 234: "1001"}
INDICATOR_IDS = {202: 1, 204: 2}
SUMMARY_ID = 236
TODAY_ID = 200
DAILY_SP_ID = 120
SESSION_OPEN, SESSION_CLOSE = 9 * 60, 15 * 60 + 30


def make(market):
    return IndexLists(market)


def sector_data_id(code, market):
    return (10000 if market == 1 else 11000) + int(code)


class IndexLists:
    every = EVERY

    def __init__(self, market):
        self.market = market
        self.mod = sys.modules[type(market).__module__]
        self.rng = random.Random("varnok-index-%d" % market.seed)
        self.sectors = [(m, code, name) for m, code, name in self.mod.SECTORS]
        self.levels = {}  # sector (market, code) -> today's close
        self.candles = {}  # data id -> list of candle arrays, oldest first
        today = self.market.today
        for m, code, _ in self.sectors:
            base = 2500.0 if code == "01" else (830.0 if code == "001" else self.rng.uniform(300, 9000))
            self.candles[sector_data_id(code, m)] = self._history(base, today)
        for data_id, (_, code, m) in COMPOSITES.items():
            self.candles[data_id] = self.candles[sector_data_id(code, m)]
        self.daily_sp = {code: self._daily_sp(today) for _, code, _ in self.sectors}
        self.indicators = {data_id: self._indicators(m, today) for data_id, m in INDICATOR_IDS.items()}
        self.minutes = {data_id: [] for data_id in MINUTE_IDS}
        self.investors = {data_id: [] for data_id in INVESTOR_IDS}
        for minute in range(SESSION_OPEN + 1, self._session_minute() + 1):
            self._add_minute(minute)
        self.data_ids = tuple(sorted(set(self.candles) | {DAILY_SP_ID, TODAY_ID, SUMMARY_ID} |
                                     set(INDICATOR_IDS) | set(MINUTE_IDS) | set(INVESTOR_IDS)))

    # ---- building ----

    def _history(self, base, today):
        rows = []
        level = base * self.rng.uniform(0.85, 0.95)
        days = []
        day = today
        while len(days) < CANDLE_DAYS:
            if time.localtime(day).tm_wday < 5:
                days.append(day)
            day -= 86400
        for day in reversed(days):
            opening = level * self.rng.uniform(0.99, 1.01)
            close = opening * self.rng.uniform(0.975, 1.025)
            high = max(opening, close) * self.rng.uniform(1.0, 1.01)
            low = min(opening, close) * self.rng.uniform(0.99, 1.0)
            volume = self.rng.randrange(200000, 900000)
            rows.append([int(self.mod.day_serial(day)), round(opening * 100), round(high * 100), round(low * 100),
                         round(close * 100), volume, volume * 10])
            level = close
        # Ending where the market's own quote of the index stands.
        factor = base * 100 / rows[-1][4]
        for row in rows:
            for i in range(1, 5):
                row[i] = round(row[i] * factor)
        return rows

    def _daily_sp(self, today):
        rows = []
        day = today
        while len(rows) < SP_DAYS:
            if time.localtime(day).tm_wday < 5:
                f, k = self.rng.randrange(-900000, 900000), self.rng.randrange(-600000, 600000)
                rows.append([int(self.mod.day_serial(day)), f, k, -(f + k)] + [0] * 9 +
                            [0, 0, 0, 0, self.rng.randrange(5000000, 15000000)])
            day -= 86400
        return rows

    def _indicators(self, market, today):
        rows = []
        day = today
        level = 2500.0 if market == 1 else 830.0
        while len(rows) < INDICATOR_DAYS:
            if time.localtime(day).tm_wday < 5:
                change = round(level * self.rng.uniform(-0.02, 0.02), 2)
                rows.append([market, time.strftime("%Y-%m-%d", time.localtime(day)), round(level, 2), change,
                             round(change / level * 100, 2), self.rng.randrange(100000, 900000),
                             self.rng.randrange(5000000, 15000000), self.rng.randrange(500000, 600000),
                             self.rng.randrange(5000, 12000), self.rng.randrange(150000, 200000),
                             self.rng.randrange(100000, 130000), 0, 0, 0, 0])
                level -= change
            day -= 86400
        return rows

    def _session_minute(self):
        lt = time.localtime(self.market.clock())
        minute = lt.tm_hour * 60 + lt.tm_min
        return SESSION_CLOSE if minute <= SESSION_OPEN or minute > SESSION_CLOSE else minute

    def _add_minute(self, minute):
        text = "%02d%02d" % (minute // 60, minute % 60)
        for data_id, upcode in MINUTE_IDS.items():
            points = self.minutes[data_id]
            last = points[-1][1] if points else (2500.0 if upcode == "0001" else 830.0)
            value = round(last * self.rng.uniform(0.9985, 1.0015), 2)
            if points and points[-1][0] == text:
                points[-1] = [text, value]
            else:
                points.append([text, value])
        for data_id in INVESTOR_IDS:
            rows = self.investors[data_id]
            f, a, g = rows[-1][1:] if rows else (0, 0, 0)
            f += self.rng.randrange(-300, 300)
            g += self.rng.randrange(-200, 200)
            a = -(f + g) + self.rng.randrange(-50, 50)
            if rows and rows[-1][0] == text:
                rows[-1] = [text, f, a, g]
            else:
                rows.append([text, f, a, g])

    # ---- the lists as announced ----

    def _today_item(self, data_id):
        upcode, code, market = COMPOSITES[data_id]
        today = self.candles[data_id][-1]
        previous = self.candles[data_id][-2]
        jisu = today[4] / 100.0
        change = round(jisu - previous[4] / 100.0, 2)
        rng = random.Random("%s-%d" % (upcode, today[0]))
        up, down = rng.randrange(200, 600), rng.randrange(200, 600)
        name = "코스피" if market == 1 else "코스닥"
        return [upcode, name, jisu, change, round(change / (previous[4] / 100.0) * 100, 2), float(today[5]), 100.0,
                up, rng.randrange(0, 5), rng.randrange(50, 100), down, rng.randrange(0, 3), 950, 0, 0]

    def _summary_items(self):
        rows = []
        for kind, data_id in ((1, 80), (2, 82)):
            c = self.candles[data_id][-1]
            prev = self.candles[data_id][-2][4] / 100.0
            jisu = c[4] / 100.0
            sp = self.daily_sp["01" if kind == 1 else "001"][0]
            rows.append([kind, jisu, round(jisu - prev, 2), round((jisu - prev) / prev * 100, 2), sp[1], sp[2],
                         c[1] / 100.0, c[2] / 100.0, c[3] / 100.0, prev])
        rng = random.Random("summary-%d" % self.candles[80][-1][0])
        for kind, base in ((3, 330.0), (4, 18000.0), (5, 3100.0), (6, 1380.0)):
            prev = base
            jisu = round(base * rng.uniform(0.98, 1.02), 2)
            start = round(base * rng.uniform(0.99, 1.01), 2)
            high, low = max(jisu, start) * 1.005, min(jisu, start) * 0.995
            domestic = kind == 3
            rows.append([kind, jisu, round(jisu - prev, 2), round((jisu - prev) / prev * 100, 2),
                         rng.randrange(-5000, 5000) if domestic else 0, rng.randrange(-5000, 5000) if domestic else 0,
                         start, round(high, 2), round(low, 2), prev])
        return rows

    def items(self, data_id):
        if data_id in self.candles:
            return [[list(c)] for c in self.candles[data_id]]
        if data_id == DAILY_SP_ID:
            return [[code, [list(d) for d in days]] for code, days in self.daily_sp.items()]
        if data_id == TODAY_ID:
            return [self._today_item(i) for i in COMPOSITES]
        if data_id in INDICATOR_IDS:
            return [list(r) for r in self.indicators[data_id]]
        if data_id in MINUTE_IDS:
            return [list(p) for p in self.minutes[data_id]]
        if data_id in INVESTOR_IDS:
            return [list(r) for r in self.investors[data_id]]
        if data_id == SUMMARY_ID:
            return self._summary_items()
        return None

    # ---- the step ----

    def _publish(self, data_id, item_id, change, item):
        return self.mod.Publish(196, [data_id, item_id, change, list(item)], ["CD"], "CD")

    def step(self):
        pubs = []
        minute = self._session_minute()
        last = self.minutes[510][-1][0] if self.minutes[510] else ""
        last_minute = int(last[:2]) * 60 + int(last[2:]) if last else SESSION_OPEN
        before = {i: len(self.minutes[i]) for i in MINUTE_IDS}
        self._add_minute(min(max(last_minute + (1 if minute > last_minute else 0), SESSION_OPEN + 1), SESSION_CLOSE))
        for data_id in MINUTE_IDS:
            point = self.minutes[data_id][-1]
            pubs.append(self._publish(data_id, point[0], 0 if len(self.minutes[data_id]) > before[data_id] else 1,
                                      point))
        for data_id in INVESTOR_IDS:
            row = self.investors[data_id]
            pubs.append(self._publish(data_id, row[-1][0], 1, row[-1]))
        # Today's candle of each composite follows its last minute value.
        for data_id, minute_id in ((80, 510), (82, 512)):
            candle = self.candles[data_id][-1]
            close = round(self.minutes[minute_id][-1][1] * 100)
            candle[4] = close
            candle[2] = max(candle[2], close)
            candle[3] = min(candle[3], close)
            pubs.append(self._publish(data_id, str(candle[0]), 1, [candle]))
        pubs.append(self._publish(TODAY_ID, "0001", 1, self._today_item(80)))
        pubs.append(self._publish(TODAY_ID, "1001", 1, self._today_item(82)))
        for row in self._summary_items()[:2]:
            pubs.append(self._publish(SUMMARY_ID, str(row[0]), 1, row))
        return pubs
