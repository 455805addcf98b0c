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

The two composites are one market whatever process serves them: their day is a path of 1-minute values
drawn from the seed and the date alone, and every list that carries a composite reads that path at the
clock's moment (the minute in progress moves along from the previous minute's value to its own), so the
data server's answers and the publisher's pushes agree however often either stepped. The index quote 90
of the market (market.py) reads it too. The minute lists run from 09:00 to the current minute of the
session (the whole session outside it). Every EVERY-th market step publishes the minutes reached since
the last step (the one in progress renewed), today's candles, the index quotes, the summary rows and
today's counts. The other sectors' candles, the daily supply/demand and the indicators' figures other
than the index draw from a random stream of the feed's own."""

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
        self.bases = {upcode: base for upcode, _, _, base in self.mod.INDEXES}
        self.candles = {}  # data id -> list of candle arrays, oldest first
        today = self.market.today
        for m, code, _ in self.sectors:
            base = 2500.0 if code == "01" else (830.0 if code == "001" else self.rng.uniform(300, 9000))
            self.candles[sector_data_id(code, m)] = self._history(base, today)
        for data_id, (_, code, m) in COMPOSITES.items():
            self.candles[data_id] = self.candles[sector_data_id(code, m)]
        self.daily_sp = {code: self._daily_sp(today) for _, code, _ in self.sectors}
        self.indicators = {data_id: self._indicators(m, today) for data_id, m in INDICATOR_IDS.items()}
        self.days = {upcode: self._session_day(upcode, data_id, today)
                     for data_id, (upcode, _, _) in COMPOSITES.items()}
        for data_id, (upcode, _, _) in COMPOSITES.items():
            self.days[upcode]["volume"] = self.candles[data_id][-1][5]
        # The offset of the last minute each minute list published (the one in progress at the start).
        start = self._moment()[0]
        self.published = {data_id: start for data_id in list(MINUTE_IDS) + list(INVESTOR_IDS)}
        self.data_ids = tuple(sorted(set(self.candles) | {DAILY_SP_ID, TODAY_ID, SUMMARY_ID} |
                                     set(INDICATOR_IDS) | set(MINUTE_IDS) | set(INVESTOR_IDS)))

    # ---- building ----

    def _history(self, base, today):
        """CANDLE_DAYS weekdays of candles ending today, the day before today closing at base."""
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
        factor = base * 100 / rows[-2][4]
        for row in rows:
            for i in range(1, 5):
                row[i] = round(row[i] * factor)
        return rows

    def _session_day(self, upcode, data_id, today):
        """The composite's day: its value at the open and at the end of each session minute, and the
        investors' running amounts [foreigners, individuals, institutions] at the same points. Drawn from
        the seed and the date only, so that every process of the stack has the same day."""
        rng = random.Random("varnok-index-%d-%s-%d" % (self.market.seed, upcode,
                                                       int(self.mod.day_serial(today))))
        previous = self.candles[data_id][-2][4] / 100.0
        levels = [round(previous * rng.uniform(0.995, 1.005), 2)]
        investors = [(0, 0, 0)]
        f = g = 0
        for _ in range(SESSION_CLOSE - SESSION_OPEN):
            levels.append(round(levels[-1] * rng.uniform(0.9985, 1.0015), 2))
            f += rng.randrange(-300, 300)
            g += rng.randrange(-200, 200)
            investors.append((f, -(f + g) + rng.randrange(-50, 50), g))
        return {"previous": previous, "levels": levels, "investors": investors}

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
        """The indicator rows newest first, the index columns left to the candles (see items)."""
        rows = []
        day = today
        while len(rows) < INDICATOR_DAYS:
            if time.localtime(day).tm_wday < 5:
                rows.append([market, time.strftime("%Y-%m-%d", time.localtime(day)), 0.0, 0.0, 0.0,
                             self.rng.randrange(100000, 900000), self.rng.randrange(5000000, 15000000),
                             self.rng.randrange(500000, 600000), self.rng.randrange(5000, 12000),
                             self.rng.randrange(150000, 200000), self.rng.randrange(100000, 130000), 0, 0, 0, 0])
            day -= 86400
        return rows

    # ---- the day at the clock's moment ----

    def _moment(self):
        """The offset of the session minute in progress (1 for 09:01) and the share of it gone by; the
        whole session (its last minute complete) outside it."""
        lt = time.localtime(self.market.clock())
        minute = lt.tm_hour * 60 + lt.tm_min
        if minute <= SESSION_OPEN or minute > SESSION_CLOSE:
            return SESSION_CLOSE - SESSION_OPEN, 1.0
        return minute - SESSION_OPEN, min(lt.tm_sec, 59) / 60.0

    @staticmethod
    def _between(a, b, share, digits):
        return round(a + (b - a) * share, digits)

    def _points(self, upcode, investors=False):
        """The minute list: the finished minutes as they ended and the one in progress on its way."""
        day = self.days[upcode]
        series = day["investors"] if investors else day["levels"]
        offset, share = self._moment()
        rows = []
        for i in range(1, offset + 1):
            minute = SESSION_OPEN + i
            text = "%02d%02d" % (minute // 60, minute % 60)
            if i < offset:
                now = series[i]
            elif investors:
                now = tuple(self._between(a, b, share, None) for a, b in zip(series[i - 1], series[i]))
            else:
                now = self._between(series[i - 1], series[i], share, 2)
            rows.append([text] + list(now) if investors else [text, now])
        return rows

    def index_quote(self, upcode):
        """Open, high, low, current value, the day before's close and the volume of a composite now."""
        data_id = next(i for i, (code, _, _) in COMPOSITES.items() if code == upcode)
        candle = self._today_candle(data_id)
        return {"o": candle[1] / 100.0, "h": candle[2] / 100.0, "l": candle[3] / 100.0, "c": candle[4] / 100.0,
                "std": self.days[upcode]["previous"], "v": float(candle[5])}

    def _today_candle(self, data_id):
        """Today's candle of a composite, kept in its candle list (the sector's list is the same)."""
        upcode = COMPOSITES[data_id][0]
        candle = self.candles[data_id][-1]
        values = [p[1] for p in self._points(upcode)]
        opening = self.days[upcode]["levels"][0]
        offset, share = self._moment()
        volume = max(1, round(self.days[upcode]["volume"] * (offset - 1 + share) / (SESSION_CLOSE - SESSION_OPEN)))
        candle[1:] = [round(opening * 100), round(max([opening] + values) * 100),
                      round(min([opening] + values) * 100), round(values[-1] * 100), volume, volume * 10]
        return candle

    # ---- the lists as announced ----

    def _today_item(self, data_id):
        upcode, code, market = COMPOSITES[data_id]
        today = self._today_candle(data_id)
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
            c = self._today_candle(data_id)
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

    def _indicator_items(self, data_id):
        """The indicators with each day's index, change and rate from the composite's day candles."""
        candles_id = 80 if INDICATOR_IDS[data_id] == 1 else 82
        self._today_candle(candles_id)
        candles = self.candles[candles_id]
        rows = []
        for back, row in enumerate(self.indicators[data_id]):
            close = candles[-1 - back][4] / 100.0
            previous = candles[-2 - back][4] / 100.0
            change = round(close - previous, 2)
            rows.append(row[:2] + [close, change, round(change / previous * 100, 2)] + row[5:])
        return rows

    def items(self, data_id):
        if data_id in self.candles:
            for composite, (_, code, m) in COMPOSITES.items():
                if data_id in (composite, sector_data_id(code, m)):
                    self._today_candle(composite)
            return [[list(c)] for c in self.candles[data_id]]
        if data_id == DAILY_SP_ID:
            return [[code, [list(d) for d in days]] for code, days in self.daily_sp.items()]
        if data_id == TODAY_ID:
            return [self._today_item(i) for i in COMPOSITES]
        if data_id in INDICATOR_IDS:
            return self._indicator_items(data_id)
        if data_id in MINUTE_IDS:
            return self._points(MINUTE_IDS[data_id])
        if data_id in INVESTOR_IDS:
            return self._points(INVESTOR_IDS[data_id], investors=True)
        if data_id == SUMMARY_ID:
            return self._summary_items()
        return None

    # ---- the step ----

    def _publish(self, data_id, item_id, change, item):
        return self.mod.Publish(196, [data_id, item_id, change, list(item)], ["CD"], "CD")

    def step(self):
        pubs = []
        for data_id, upcode in list(MINUTE_IDS.items()) + list(INVESTOR_IDS.items()):
            points = self._points(upcode, investors=data_id in INVESTOR_IDS)
            # The minutes are the list's own: the clock may pass a minute (the session's opening among
            # them, where the day before gives way to one minute) between two readings of it.
            offset = len(points)
            last = min(self.published[data_id], offset)
            # The minute last published ends as it ended, the ones since are new.
            for i in range(max(last, 1), offset + 1):
                pubs.append(self._publish(data_id, points[i - 1][0], 1 if i == last else 0, points[i - 1]))
            self.published[data_id] = offset
        for data_id in COMPOSITES:
            candle = self._today_candle(data_id)
            pubs.append(self._publish(data_id, str(candle[0]), 1, [candle]))
        for upcode, _, _, _ in self.mod.INDEXES:
            pubs.append(self._publish(self.mod.INDEX_QUOTES_ID, upcode, 1, self.market.index_item(upcode)))
        pubs.append(self._publish(TODAY_ID, "0001", 1, self._today_item(80)))
        pubs.append(self._publish(TODAY_ID, "1001", 1, self._today_item(82)))
        for row in self._summary_items()[:2]:
            pubs.append(self._publish(SUMMARY_ID, str(row[0]), 1, row))
        return pubs
