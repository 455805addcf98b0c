#!/usr/bin/env python3
"""A deterministic simulated Korean stock market for the local stand-ins of the maker's servers.

Everything the market is and does follows from its seed: the listed stocks (codes, Korean names,
boards, standard prices, price limits, flags, figures), the ranking/score/pick lists and the
sequence of events that `step()` produces (ticks, new highs, valuation updates and item changes of
the numbered lists). Only the time stamps of the ticks come from a clock, which callers may replace.

    market.py --dump [--seed N] [--count N] [--form full|simple|compact]
        prints the stock list (one stock per line) for inspection
    market.py --events N [--seed N]
        prints the first N channel publishes the market produces

Library use (the data server and the publisher):
    m = Market(seed=1, count=300)
    m.stock_list_full() / m.stock_list_simple() / m.stock_list_compact()     data of 22 / 27 / 272
    m.stock_full(code) / m.stock_simple(code)                                one stock's array
    m.data_items(data_id)                                                    items of 192 (or None)
    m.rank_items(14 | 15)                                                    data of 212 / 216
    m.data_items(140 | 154)                                                  top decliners / margins (192)
    m.sp_logic_items() / m.vp_logic_items()                                  data of 152 / 162
    m.stock_themes()                                                         data of 202
    for pub in m.step(): pub.frame() / pub.ws_channels / pub.topic           the next event's publishes

Theme groups (202): [[groupId, name, type, [[themeId, [[code], ...]], ...], 0], ...], type 1 themes,
2 business categories: "theme1" 실적테마, "theme2" 장기테마, "theme3" 단기테마 (themes of 4 to 8 stocks
drawn from a random stream of their own) and "theme4" 업종상위 (the stocks of each industry).

Wire forms (positional JSON arrays):
    stock, full (21):  [code, name, [T,O,H,L,C,V,M], MT, SP, PC, UP, DP, IM, IH, IP, IE, IC,
                        [18 new-high values], [CS, FP, "", CP, RTS, CDS, PSP, SS, ETPType], [],
                        [code, date, F+K, F, K, M, R], [dateU, C], [11 valuation figures], [dateU, C],
                        [ChartScore, SPScore, ScoreDate, StdScore, StdScoreDate, ScoreChange]]
    stock, simple (6): [[13 stock values], [CS, FP, CP, CDS, PSP, SS, ETPType], [code, date, F, K, M, R],
                        [SPLS, DEBT, PER, ROE, PBR, EPS], [18 new-high values], [6 scores]]
    stock, compact:    [[code]] for an ordinary stock (not ETF/ETP/SPAC/preferred), [] otherwise
    channel publish:   [3, channelId, dataCmd, data]
        40  tick        [code, [T, O, H, L, C, V, M]]                 ws "SC|code", "FC|code", "SC", "FC",
                                                                      "/sise/slow/", "/sise/fast/"; mqtt "smpl/sise"
        70  new high    [code, [18 new-high values]]                  ws "NH|code"; mqtt "smpl/nh"
        92  valuation   [code, [11 valuation figures]]                ws "RS|code"; mqtt "smpl/rs"
        196 item change [dataId, itemId, changeType, [item]]          ws and mqtt "CD"
            data ids 22, 24, 26, 28 (scores: [code, idx]), 30, 32, 34 (picks: [code]),
            90 (index quotes: [upcode, O, H, L, C, T, CR, CH, name, V])
        154 supply/demand signal change [code, changeType, [code, [code, date, F+K, F, K, M, R], verdict]]
                                                                      ws and mqtt "LSP"
        164 chart signal change         [code, changeType, [code, verdict]]      ws and mqtt "LVP"
            verdict: [filter mask, exclude mask, exit mask, white-list mask, visible]
        214 rise-rate ranking change     [code, changeType, [code]] ([] for a removal)  ws and mqtt "LCR"
        217 volume ranking change        [code, changeType, [code]] ([] for a removal)  ws and mqtt "LVL"
        196 also carries the top decliners (140: [code], no coin stock below 1,000 won) and the top
            operating margins (154: [code, [idx, period, sales, profit, net, margin, change, forecast]])
        Every signal_every-th step publishes an item change and a signal change; the signals draw
        from a random stream of their own, so the other events are those of a market without them.
        Every second such step also publishes the changes of one of the lists 14, 15, 140 and 154 (in
        turn): a ranking takes in the stock that has entered the top 100 by now and lets go the one
        that dropped out; the margin list renews one stock's figures. They too draw from a stream of
        their own.
        202 theme groups    the whole list (as the data of 202)           ws and mqtt "ST"
            Every theme_every-th step also publishes the theme list, after one stock of a theme of
            the first three groups was swapped for another (a random stream of the themes' own).
        Further numbered lists come from the feeds package (localstack/feeds/, see load_feeds): each
        serves its lists through data_items and publishes its own changes every few steps.
"""

import argparse
import json
import math
import os
import random
import signal
import sys
import time

# The stand-ins are the maker's servers in Korea: their clock, dates and market hours are Seoul's
# whatever the machine's zone, and so are those of the processes they start.
os.environ["TZ"] = "Asia/Seoul"
time.tzset()

# ---- shared helpers of the stand-ins ----


def compact(value):
    """Compact JSON text with non-ASCII characters as they are (the form of every frame)."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def day_serial(epoch_seconds):
    """Local day count (days since 1899-12-30, fraction for the time of day) of a moment."""
    offset = time.localtime(epoch_seconds).tm_gmtoff
    return (epoch_seconds + offset) / 86400.0 + 25569.0


def local_midnight(epoch_seconds):
    lt = time.localtime(epoch_seconds)
    return time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1))


def unix_day(epoch_seconds):
    """Unix seconds of a moment's local date at 00:00, counted without a time-zone shift."""
    return int(math.floor(day_serial(epoch_seconds))) * 86400 - 25569 * 86400


# ---- exchange rules ----

TICK_BANDS = [(2000, 1), (5000, 5), (20000, 10), (50000, 50), (200000, 100), (500000, 500)]

KOSPI, KOSDAQ = 1, 2


def tick_size(price):
    if price < 0:
        return 0
    for limit, tick in TICK_BANDS:
        if price < limit:
            return tick
    return 1000


def align_down(price):
    t = tick_size(price)
    return price - price % t if t else price


def align_up(price):
    t = tick_size(price)
    if not t or price % t == 0:
        return price
    up = price - price % t + t
    return align_up(up) if up % tick_size(up) else up


def move_ticks(price, ticks):
    for _ in range(abs(ticks)):
        price += tick_size(price) if ticks > 0 else -tick_size(price - 1)
    return price


def price_limits(std_price):
    """Upper and lower daily limits: 30 % either side, on valid ticks inside the range."""
    return align_down(std_price * 13 // 10), align_up(-(-std_price * 7 // 10))


# ---- names ----

NAME_HEADS = [
    "한빛", "대성", "동양", "삼일", "한결", "미래", "신성", "태평", "우리", "새봄", "한울", "청운",
    "금강", "백두", "한라", "동해", "서해", "남도", "북성", "중앙", "대한", "조선", "고려", "신라",
    "백제", "가야", "아주", "유진", "세진", "일진", "대원", "태양", "은하", "별빛", "푸른", "하늘",
    "바다", "누리", "다온", "라온", "해솔", "가람", "나래", "도담", "로운", "마루", "보람", "소담",
]
NAME_TAILS = [
    ("전자", "전기·전자"), ("반도체", "전기·전자"), ("바이오", "제약"), ("제약", "의약품"),
    ("화학", "화학"), ("건설", "건설업"), ("중공업", "기계"), ("에너지", "전기가스업"),
    ("통신", "통신업"), ("소프트", "서비스업"), ("엔터", "서비스업"), ("식품", "음식료품"),
    ("물산", "유통업"), ("증권", "증권"), ("금융", "금융업"), ("철강", "철강금속"),
    ("자동차", "운수장비"), ("로보틱스", "기계"), ("디스플레이", "전기·전자"), ("헬스케어", "의료정밀"),
    ("게임즈", "서비스업"), ("테크", "IT 서비스"), ("정밀", "의료정밀"), ("산업", "제조업"),
    ("홀딩스", "기타금융"), ("시스템", "IT 서비스"), ("네트웍스", "통신업"), ("머티리얼즈", "화학"),
    ("솔루션", "IT 서비스"), ("모빌리티", "운수창고업"),
]
# Codes that look like the largest listed companies; they open the list with large prices and caps.
BLUE_CHIPS = [
    ("005930", KOSPI, 71000, 5969783), ("000660", KOSPI, 132000, 728002), ("035420", KOSPI, 198500, 164049),
    ("005380", KOSPI, 187600, 211531), ("035720", KOSPI, 48250, 445192), ("051910", KOSPI, 452000, 70592),
    ("068270", KOSPI, 176900, 206268), ("247540", KOSDAQ, 251000, 97801), ("086520", KOSDAQ, 612000, 26609),
    ("091990", KOSDAQ, 64800, 152306),
]
INDEXES = [("0001", "KOSPI", KOSPI, 2500.0), ("1001", "KOSDAQ", KOSDAQ, 830.0)]
SECTORS = [
    (KOSPI, "01", "종합(KOSPI)"), (KOSPI, "05", "음식료품"), (KOSPI, "08", "화학"), (KOSPI, "09", "의약품"),
    (KOSPI, "13", "전기전자"), (KOSPI, "15", "운수장비"), (KOSPI, "18", "건설업"), (KOSPI, "21", "금융업"),
    (KOSDAQ, "001", "종합(KOSDAQ)"), (KOSDAQ, "012", "IT 서비스"), (KOSDAQ, "013", "통신업"),
    (KOSDAQ, "024", "기계"), (KOSDAQ, "026", "제약"),
]
SCORE_IDS = (22, 24, 26, 28)
PICK_IDS = (30, 32, 34)
INDEX_QUOTES_ID = 90
SECTORS_ID = 108
CR_RANK_ID, VOL_RANK_ID = 14, 15
TOP_DECLINE_ID, TOP_BIZ_PROFITS_ID = 140, 154
RANKED_LISTS = (CR_RANK_ID, VOL_RANK_ID, TOP_DECLINE_ID, TOP_BIZ_PROFITS_ID)
RANK_SIZE = 100
COIN_STOCK_PRICE = 1000
THEME_GROUPS = [("theme1", "실적테마", 1), ("theme2", "장기테마", 1), ("theme3", "단기테마", 1), ("theme4", "업종상위", 2)]
THEME_NAMES = [
    "2차전지", "반도체", "바이오", "인공지능", "로봇", "원자력", "방산", "게임", "자율주행", "수소",
    "전기차", "메타버스", "우주항공", "조선", "건설", "엔터", "화장품", "음식료", "태양광", "5G",
]


class Stock:
    """One listed stock: master fields, today's running candle and the figures the lists carry."""

    def __init__(self, code, name, market, std_price, shares):
        self.code = code
        self.name = name
        self.market = market
        self.sp = std_price
        self.pc = std_price
        self.up, self.dp = price_limits(std_price)
        self.managed = self.halted = self.preferred = self.etf = self.spac = False
        self.shares = shares  # thousands
        self.face = 500
        self.industry = ""
        self.capital = 0
        self.rts = self.cds = self.psp = 0.0
        self.state = 0
        self.etp_type = 0
        self.o = self.h = self.l = self.c = std_price
        self.v = self.m = 0
        self.t = 0.0
        self.new_high = [0] * 18
        self.sp_data = [0.0, 0.0, 0.0, 0.0]  # F, K, M, R
        self.finance = [0.0] * 11
        self.golden = [0, 0]
        self.dead = [0, 0]
        self.score = [0.0] * 6

    @property
    def normal_ex(self):
        return not (self.etf or self.etp_type or self.spac or self.preferred)

    @property
    def tradable(self):
        return not self.halted

    def candle(self):
        return [self.t, self.o, self.h, self.l, self.c, self.v, self.m]

    def stock_data(self):
        return [self.code, self.name, self.candle(), self.market, self.sp, self.pc, self.up, self.dp,
                int(self.managed), int(self.halted), int(self.preferred), int(self.etf), int(self.spac)]

    def full(self, trade_date):
        f, k, m, r = self.sp_data
        return self.stock_data() + [
            list(self.new_high),
            [self.shares, self.face, "", self.capital, self.rts, self.cds, self.psp, self.state, self.etp_type],
            [],
            [self.code, trade_date, f + k, f, k, m, r],
            list(self.golden),
            list(self.finance),
            list(self.dead),
            list(self.score),
        ]

    def simple(self, trade_date):
        f, k, m, r = self.sp_data
        fin = self.finance
        return [
            self.stock_data(),
            [self.shares, self.face, self.capital, self.cds, self.psp, self.state, self.etp_type],
            [self.code, trade_date, f, k, m, r],
            [fin[0], fin[1], fin[2], fin[4], fin[3], fin[6]],
            list(self.new_high),
            list(self.score),
        ]

    def compact_form(self):
        return [[self.code]] if self.normal_ex else []


class Publish:
    """One channel publish of a data command, with the channels a WebSocket client may have
    subscribed for it and the broker topic it goes out on."""

    def __init__(self, cmd, data, ws_channels, topic):
        self.cmd = cmd
        self.data = data
        self.ws_channels = ws_channels
        self.topic = topic

    def frame(self, channel=None):
        return [3, channel or self.topic, self.cmd, self.data]


def load_feeds(market):
    """The extra numbered lists of the feeds package (localstack/feeds/*.py), in module name order.

    A feed module defines make(market) returning an object with data_ids (a tuple), items(data_id)
    (the list's items, the data of command 192), every (publish on each every-th step) and step() (a
    list of Publish). A feed draws from its own random stream so that the rest of the market stays as
    it was."""
    import importlib
    import pkgutil
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "feeds")
    if folder not in sys.path and os.path.dirname(folder) not in sys.path:
        sys.path.insert(0, os.path.dirname(folder))
    feeds = []
    for info in sorted(pkgutil.iter_modules([folder]), key=lambda m: m.name):
        module = importlib.import_module("feeds." + info.name)
        feeds.append(module.make(market))
    return feeds


class Market:
    def __init__(self, seed=1, count=300, clock=time.time, signal_every=5, theme_every=200):
        self.seed = seed
        self.clock = clock
        self.signal_every = max(1, signal_every)
        self.theme_every = max(1, theme_every)
        self.rng = random.Random("varnok-market-%d" % seed)
        self.events = random.Random("varnok-events-%d" % seed)
        self.step_count = 0
        self.today = local_midnight(clock())
        self.stocks = []
        self.by_code = {}
        self._build(max(len(BLUE_CHIPS) + 10, count))
        self._build_lists()
        self._build_signals()
        self._build_rankings()
        self._build_themes()
        self.feeds = load_feeds(self)

    # ---- building the market ----

    def _add(self, stock):
        self.stocks.append(stock)
        self.by_code[stock.code] = stock

    def _free_code(self, market):
        while True:
            base = self.rng.randrange(1000, 39999) * 10 if market == KOSPI else self.rng.randrange(40000, 99999) * 10
            code = "%06d" % base
            if code not in self.by_code and "%06d" % (base + 5) not in self.by_code:
                return code

    def _std_price(self):
        price = int(math.exp(self.rng.uniform(math.log(1200), math.log(450000))))
        return max(1000, align_down(price))

    def _build(self, count):
        rng = self.rng
        names = [h + t[0] for h in NAME_HEADS for t in NAME_TAILS]
        industries = {h + t[0]: t[1] for h in NAME_HEADS for t in NAME_TAILS}
        rng.shuffle(names)
        names_iter = iter(names)
        for code, market, price, shares in BLUE_CHIPS:
            self._add(Stock(code, next(names_iter), market, align_down(price), shares))
        etf_names = ["%s %s" % (rng.choice(["VARNOK", "누리", "한빛", "가람"]), idx)
                     for idx in ("200", "코스닥150", "레버리지", "인버스", "2차전지", "반도체", "배당성장")]
        for special in (1, 2):
            spac = Stock(self._free_code(KOSDAQ), "%s스팩%d호" % (rng.choice(NAME_HEADS), special), KOSDAQ,
                         2000 + 5 * rng.randrange(0, 40), rng.randrange(3000, 12000))
            spac.spac = True
            self._add(spac)
        while len(self.stocks) < count:
            remaining = count - len(self.stocks)
            kind = rng.random()
            market = KOSPI if rng.random() < 0.55 else KOSDAQ
            if kind < 0.04 and etf_names and remaining > 1:
                stock = Stock(self._free_code(KOSPI), etf_names.pop(), KOSPI, align_down(rng.randrange(5000, 40000)),
                              rng.randrange(1000, 60000))
                stock.etf = True
                stock.etp_type = 1
            elif kind < 0.07 and remaining > 2:
                # A common share and its preferred share (code ending in 5, name ending in "우").
                base = Stock(self._free_code(market), next(names_iter), market, self._std_price(),
                             rng.randrange(5000, 300000))
                self._add(base)
                pref = Stock(base.code[:5] + "5", base.name + "우", market, align_down(base.sp * 7 // 10),
                             base.shares // 10 + 1)
                pref.preferred = True
                stock = pref
            else:
                stock = Stock(self._free_code(market), next(names_iter), market, self._std_price(),
                              rng.randrange(3000, 400000))
            self._add(stock)
        for stock in self.stocks:
            self._fill(stock, industries.get(stock.name, ""))
        # A few stocks with warnings, managed or halted, never among the blue chips.
        others = [s for s in self.stocks[len(BLUE_CHIPS):] if s.normal_ex]
        for stock in rng.sample(others, min(6, len(others))):
            choice = rng.randrange(4)
            if choice == 0:
                stock.managed = True
            elif choice == 1:
                stock.halted = True
            else:
                stock.state = rng.randrange(1, 5)

    def _fill(self, s, industry):
        rng = self.rng
        day = unix_day(self.today)
        s.industry = industry
        s.face = rng.choice([100, 200, 500, 1000, 5000])
        s.capital = max(1, s.shares * s.face // 100000000 * 1000 + rng.randrange(1, 500))
        s.rts = round(rng.uniform(0, 3), 2)
        s.cds = round(rng.uniform(0, 12), 2)
        s.psp = round(rng.uniform(0, 8), 2)
        # Yesterday's close is today's standard price; the day opened a few ticks away from it.
        s.pc = s.sp
        s.t = day_serial(self.today + 9 * 3600)
        s.o = s.h = s.l = s.c = move_ticks(s.sp, rng.randint(-3, 3)) if not s.halted else s.sp
        s.v = 0 if s.halted else rng.randrange(100, 5000)
        s.m = s.v * s.c
        s.h = min(s.up, max(s.h, move_ticks(s.c, rng.randint(0, 4))))
        s.l = max(s.dp, min(s.l, move_ticks(s.c, -rng.randint(0, 4))))
        # Period highs and lows around the standard price, each with the day it was reached.
        ago = lambda days: day - days * 86400  # noqa: E731
        w26, w52, w260 = [align_down(int(s.sp * f)) for f in (rng.uniform(1.02, 1.4), rng.uniform(1.1, 1.8),
                                                               rng.uniform(1.3, 3.0))]
        w52 = max(w52, w26)
        w260 = max(w260, w52)
        w26l, w52l = align_down(int(s.sp * rng.uniform(0.6, 0.95))), align_down(int(s.sp * rng.uniform(0.4, 0.9)))
        w52l = min(w52l, w26l)
        d22, d22l = align_down(int(s.sp * rng.uniform(1.0, 1.15))), align_down(int(s.sp * rng.uniform(0.85, 1.0)))
        d7, d7l = min(d22, align_down(int(s.sp * rng.uniform(1.0, 1.08)))), max(d22l, align_down(
            int(s.sp * rng.uniform(0.92, 1.0))))
        s.new_high = [w26, ago(rng.randrange(1, 180)), w52, ago(rng.randrange(1, 360)),
                      w26l, ago(rng.randrange(1, 180)), w52l, ago(rng.randrange(1, 360)),
                      d22, ago(rng.randrange(1, 22)), d22l, ago(rng.randrange(1, 22)),
                      d7, ago(rng.randrange(1, 7)), d7l, ago(rng.randrange(1, 7)),
                      w260, ago(rng.randrange(1, 1800))]
        unit = s.shares * s.sp / 1e6
        s.sp_data = [round(rng.uniform(-1, 1) * unit), round(rng.uniform(-1, 1) * unit),
                     round(rng.uniform(-0.5, 0.5) * unit), round(rng.uniform(-1, 1) * unit)]
        s.golden = [ago(rng.randrange(1, 120)), align_down(int(s.sp * rng.uniform(0.8, 1.1)))]
        s.dead = [ago(rng.randrange(1, 120)), align_down(int(s.sp * rng.uniform(0.8, 1.1)))]
        s.finance = [round(rng.uniform(50, 3000), 2), round(rng.uniform(10, 300), 2), round(rng.uniform(-20, 60), 2),
                     round(rng.uniform(0.2, 6), 2), round(rng.uniform(-15, 30), 2), round(rng.uniform(-10, 15), 2),
                     float(rng.randrange(-2000, 12000)), float(rng.randrange(1000, 90000)),
                     float(rng.randrange(1000, 200000)), rng.randrange(0, 200000), round(rng.uniform(-30, 60), 2)]
        chart, supply = round(rng.uniform(20, 95), 2), round(rng.uniform(20, 95), 2)
        std = round(rng.uniform(30, 80), 1)
        total = math.floor((chart + supply) / 2 * 10) / 10
        s.score = [chart, supply, day_serial(self.today), std, day_serial(self.today - 86400), round(total - std, 1)]

    def _build_lists(self):
        """The numbered lists the market keeps: score lists, pick lists, rankings, index quotes."""
        rng = self.rng
        candidates = [s.code for s in self.stocks if s.normal_ex and not s.halted]
        self.lists = {}
        for data_id in SCORE_IDS + PICK_IDS:
            self.lists[data_id] = rng.sample(candidates, 20)
        self.idx_counter = 100

    def _build_signals(self):
        """The two signal lists: supply/demand signals (data id 10) and chart signals (data id 12)."""
        self.signals = random.Random("varnok-signals-%d" % self.seed)
        candidates = [s.code for s in self.stocks if s.normal_ex and not s.halted]
        self.sp_signals = {code: self._verdict() for code in self.signals.sample(candidates, 30)}
        self.vp_signals = {code: self._verdict() for code in self.signals.sample(candidates, 20)}

    def _build_rankings(self):
        """The top-100 lists: the members as last announced (the live order can run ahead of them) and
        the operating margins of the margin list."""
        self.ranking_events = random.Random("varnok-rankings-%d" % self.seed)
        self.ranked = {data_id: self._live_ranking(data_id) for data_id in (CR_RANK_ID, VOL_RANK_ID, TOP_DECLINE_ID)}
        rng = self.ranking_events
        candidates = [s.code for s in self.stocks if s.normal_ex and not s.halted]
        self.biz_profits = {code: self._biz_profit(code, rng.randrange(1, 5)) for code in
                            rng.sample(candidates, min(RANK_SIZE, len(candidates)))}
        self.ranking_turn = 0

    def _biz_profit(self, code, quarter, forecast=False):
        """A margin record: sales and profits in 100 million won, the margin truncated to 2 decimals."""
        rng = self.ranking_events
        sales = float(rng.randrange(100, 50000))
        profit = float(round(sales * rng.uniform(-0.15, 0.45)))
        net = float(round(profit * rng.uniform(0.4, 0.9)))
        margin = math.floor(profit / sales * 10000) / 100 if profit >= 0 else -math.floor(-profit / sales * 10000) / 100
        period = "%d/%02d" % (time.localtime(self.today).tm_year - 1, quarter * 3)
        return [code, [0, period, sales, profit, net, margin, round(rng.uniform(-50, 80), 2), int(forecast)]]

    def _live_order(self, data_id):
        """The codes of the stocks a ranking draws from, in the order the prices give now, best first."""
        live = [s for s in self.stocks if s.normal_ex and not s.halted]
        if data_id == CR_RANK_ID:
            live.sort(key=lambda s: (-(s.c - s.sp) / s.sp, s.code))
        elif data_id == VOL_RANK_ID:
            live.sort(key=lambda s: (-s.v, s.code))
        else:
            live = [s for s in live if s.c >= COIN_STOCK_PRICE]
            live.sort(key=lambda s: ((s.c - s.sp) / s.sp, s.code))
        return [s.code for s in live]

    def _live_ranking(self, data_id):
        return self._live_order(data_id)[:RANK_SIZE]

    def _build_themes(self):
        """The theme groups; their own random stream leaves the rest of the market as it was."""
        self.theme_rng = rng = random.Random("varnok-themes-%d" % self.seed)
        candidates = [s.code for s in self.stocks if s.normal_ex]
        self.themes = []
        for group_id, name, kind in THEME_GROUPS:
            themes = []
            if kind == 2:
                industries = {}
                for s in self.stocks:
                    if s.normal_ex and s.industry:
                        industries.setdefault(s.industry, []).append(s.code)
                for industry in sorted(industries):
                    themes.append([industry, [[code] for code in industries[industry][:8]]])
            else:
                for theme in rng.sample(THEME_NAMES, 8):
                    themes.append([theme, [[code] for code in rng.sample(candidates, rng.randint(4, 8))]])
            self.themes.append([group_id, name, kind, themes, 0])

    def _verdict(self):
        """Which logic fired (one of the bits 1 to 8), no exclusion, no exit, shown."""
        return [1 << self.signals.randint(1, 8), 0, 0, 0, 1]

    # ---- forms ----

    def trade_date(self):
        return float(math.floor(day_serial(self.today)))

    DAY_CANDLE_HISTORY = 1250  # five years of weekdays

    def day_candles(self, code, count=250):
        """The day candles of a stock, oldest first: the last count weekdays before today of a five-year
        history whose closes walk to the stock's previous close, then today's candle once the stock has
        traded. Each is [Unix seconds of the day, open, high, low, close, volume, amount]; the same seed
        gives the same history, whatever the count."""
        s = self.by_code.get(code)
        if not s or count <= 0:
            return []
        rng = random.Random("varnok-daycandles-%d-%s" % (self.seed, code))
        days = []
        day = self.today
        while len(days) < self.DAY_CANDLE_HISTORY:
            day = local_midnight(day - 43200)  # the day before, whatever the clock change
            if time.localtime(day).tm_wday < 5:
                days.append(day)
        days.reverse()
        # The closes, walked back from the previous close, so that the last one meets today's prices.
        closes = [s.pc]
        for _ in range(len(days) - 1):
            closes.append(max(tick_size(closes[-1]), align_down(int(closes[-1] / (1 + rng.gauss(0.0005, 0.02))))))
        closes.reverse()
        candles = []
        prev = closes[0]
        for day, close in zip(days, closes):
            o = max(tick_size(prev), align_down(int(prev * (1 + rng.gauss(0, 0.006)))))
            h = align_up(int(max(o, close) * (1 + abs(rng.gauss(0, 0.008)))))
            lo = max(tick_size(close), align_down(int(min(o, close) * (1 - abs(rng.gauss(0, 0.008))))))
            v = int(s.shares * 1000 * rng.uniform(0.001, 0.006))
            candles.append([unix_day(day), o, h, lo, close, v, v * close])
            prev = close
        candles = candles[-count:]
        if s.v > 0:
            candles.append([unix_day(self.today), s.o, s.h, s.l, s.c, s.v, s.m])
        return candles

    def stock_list_full(self):
        d = self.trade_date()
        return [s.full(d) for s in self.stocks]

    def stock_list_simple(self):
        d = self.trade_date()
        return [s.simple(d) for s in self.stocks]

    def stock_list_compact(self):
        return [s.compact_form() for s in self.stocks]

    def stock_full(self, code):
        s = self.by_code.get(code)
        return s.full(self.trade_date()) if s else None

    def stock_simple(self, code):
        s = self.by_code.get(code)
        return s.simple(self.trade_date()) if s else None

    def score_item(self, data_id, code):
        return [code, self.lists[data_id].index(code) + 1 if code in self.lists[data_id] else 0]

    def index_item(self, upcode):
        """The index quote of a composite, read from the index lists' day (feeds/index_lists.py), so that
        the quote, the candles and the minute lines show one index."""
        q = next(feed.index_quote(upcode) for feed in self.feeds if hasattr(feed, "index_quote"))
        name = next(name for code, name, _, _ in INDEXES if code == upcode)
        change = round(q["c"] - q["std"], 2)
        rate = round(change / q["std"] * 100, 2)
        return [upcode, q["o"], q["h"], q["l"], q["c"], day_serial(self.clock()), rate, change, name, q["v"]]

    def data_items(self, data_id):
        """Items of a numbered list (the data of command 192), None for a list the market lacks."""
        if data_id in SCORE_IDS:
            return [self.score_item(data_id, code) for code in self.lists[data_id]]
        if data_id in PICK_IDS:
            return [[code] for code in self.lists[data_id]]
        if data_id == INDEX_QUOTES_ID:
            return [self.index_item(upcode) for upcode, _, _, _ in INDEXES]
        if data_id == SECTORS_ID:
            return [[market, code, name] for market, code, name in SECTORS]
        if data_id == TOP_DECLINE_ID:
            return self.rank_items(TOP_DECLINE_ID)
        if data_id == TOP_BIZ_PROFITS_ID:
            items = sorted(self.biz_profits.values(), key=lambda item: (-item[1][5], item[0]))
            return [[code, list(detail)] for code, detail in items]
        for feed in self.feeds:
            if data_id in feed.data_ids:
                return feed.items(data_id)
        return None

    def sp_logic_item(self, code):
        s = self.by_code[code]
        f, k, m, r = s.sp_data
        return [code, [code, self.trade_date(), f + k, f, k, m, r], list(self.sp_signals[code])]

    def vp_logic_item(self, code):
        return [code, list(self.vp_signals[code])]

    def sp_logic_items(self):
        return [self.sp_logic_item(code) for code in self.sp_signals]

    def vp_logic_items(self):
        return [self.vp_logic_item(code) for code in self.vp_signals]

    def stock_themes(self):
        return json.loads(json.dumps(self.themes))

    def rank_items(self, data_id):
        """The rising-rate (14) or volume (15) top 100 as [[code], ...], best first: the members as last
        announced, in the order the prices give now."""
        members = set(self.ranked[data_id])
        return [[code] for code in self._live_order(data_id) if code in members]


    # ---- events ----

    def step(self):
        """Advances the market by one event and returns its publishes (one to three)."""
        pubs = self._step()
        if self.step_count % self.theme_every == 0:
            pubs.append(self._theme_change())
        for feed in self.feeds:
            if self.step_count % feed.every == 0:
                pubs.extend(feed.step())
        return pubs

    def _theme_change(self):
        rng = self.theme_rng
        group = rng.choice(self.themes[:3])
        theme = rng.choice(group[3])
        members = theme[1]
        outside = [s.code for s in self.stocks if s.normal_ex and [s.code] not in members]
        members[rng.randrange(len(members))] = [rng.choice(outside)]
        return Publish(202, self.stock_themes(), ["ST"], "ST")

    def _step(self):
        self.step_count += 1
        ev = self.events
        if self.step_count % self.signal_every == 0:
            pubs = [self._item_change(), self._signal_change()]
            if self.step_count % (self.signal_every * 2) == 0:
                pubs.extend(self._ranking_changes())
            return pubs
        if self.step_count % (self.signal_every * 7 + 1) == 0:
            s = ev.choice(self.stocks)
            s.finance[2] = round(s.finance[2] * ev.uniform(0.97, 1.03), 2)
            s.finance[3] = round(s.finance[3] * ev.uniform(0.97, 1.03), 2)
            return [Publish(92, [s.code, list(s.finance)], ["RS|" + s.code], "smpl/rs")]
        return self._tick()

    def _tick(self):
        ev = self.events
        tradable = [s for s in self.stocks if s.tradable]
        # Large caps trade more often.
        s = tradable[ev.randrange(len(BLUE_CHIPS))] if ev.random() < 0.3 else ev.choice(tradable)
        price = min(s.up, max(s.dp, move_ticks(s.c, ev.choice([-2, -1, -1, 0, 1, 1, 2]))))
        qty = ev.randrange(1, 500)
        s.c = price
        s.h = max(s.h, price)
        s.l = min(s.l, price)
        s.v += qty
        s.m += qty * price
        s.t = day_serial(self.clock())
        code = s.code
        pubs = [Publish(40, [code, s.candle()],
                        ["SC|" + code, "FC|" + code, "SC", "FC", "/sise/slow/", "/sise/fast/"], "smpl/sise")]
        nh = s.new_high
        if price > nh[8]:  # a new 22-day high (and the longer periods when it reaches them)
            today = unix_day(self.today)
            for pos in (0, 2, 8, 12, 16):
                if price > nh[pos]:
                    nh[pos], nh[pos + 1] = price, today
            pubs.append(Publish(70, [code, list(nh)], ["NH|" + code], "smpl/nh"))
        return pubs

    def _item_change(self):
        ev = self.events
        data_id = ev.choice(SCORE_IDS + PICK_IDS + (INDEX_QUOTES_ID,))
        if data_id == INDEX_QUOTES_ID:
            upcode = ev.choice(INDEXES)[0]
            return Publish(196, [data_id, upcode, 1, self.index_item(upcode)], ["CD"], "CD")
        members = self.lists[data_id]
        outside = [s.code for s in self.stocks if s.normal_ex and not s.halted and s.code not in members]
        if len(members) > 30 or (len(members) > 10 and ev.random() < 0.5):
            code = ev.choice(members)
            item = self.score_item(data_id, code) if data_id in SCORE_IDS else [code]
            members.remove(code)
            return Publish(196, [data_id, code, 2, item], ["CD"], "CD")
        code = ev.choice(outside)
        members.append(code)
        item = self.score_item(data_id, code) if data_id in SCORE_IDS else [code]
        return Publish(196, [data_id, code, 0, item], ["CD"], "CD")


    def _ranking_changes(self):
        """The changes of the next of the lists 14, 15, 140 and 154 (none when a ranking stands)."""
        data_id = RANKED_LISTS[self.ranking_turn % len(RANKED_LISTS)]
        self.ranking_turn += 1
        if data_id == TOP_BIZ_PROFITS_ID:
            code = self.ranking_events.choice(sorted(self.biz_profits))
            record = self._biz_profit(code, self.ranking_events.randrange(1, 5))
            self.biz_profits[code] = record
            return [Publish(196, [data_id, code, 1, [code, list(record[1])]], ["CD"], "CD")]
        members = self.ranked[data_id]
        live = self._live_ranking(data_id)
        entered = [code for code in live if code not in members]
        left = [code for code in members if code not in live]
        pubs = []
        if entered:
            members.append(entered[0])
            pubs.append(self._ranking_publish(data_id, entered[0], 0))
        if left and (len(members) > RANK_SIZE or not entered):
            members.remove(left[0])
            pubs.append(self._ranking_publish(data_id, left[0], 2))
        return pubs

    @staticmethod
    def _ranking_publish(data_id, code, change):
        if data_id == TOP_DECLINE_ID:
            return Publish(196, [data_id, code, change, [code]], ["CD"], "CD")
        cmd, channel = (214, "LCR") if data_id == CR_RANK_ID else (217, "LVL")
        return Publish(cmd, [code, change, [code] if change != 2 else []], [channel], channel)

    def _signal_change(self):
        """One change of a signal list: mostly new or renewed signals, sometimes a signal that ends."""
        sg = self.signals
        supply = sg.random() < 0.6
        signals = self.sp_signals if supply else self.vp_signals
        cmd, channel = (154, "LSP") if supply else (164, "LVP")
        roll = sg.random()
        if signals and (roll < 0.2 or len(signals) > 60):
            code = sg.choice(sorted(signals))
            item = self.sp_logic_item(code) if supply else self.vp_logic_item(code)
            del signals[code]
            return Publish(cmd, [code, 2, item], [channel], channel)
        if signals and roll < 0.5:
            code = sg.choice(sorted(signals))
            signals[code] = self._verdict()
            change = 1
        else:
            outside = [s.code for s in self.stocks if s.normal_ex and not s.halted and s.code not in signals]
            code = sg.choice(outside)
            signals[code] = self._verdict()
            change = 0
        item = self.sp_logic_item(code) if supply else self.vp_logic_item(code)
        return Publish(cmd, [code, change, item], [channel], channel)


def main():
    parser = argparse.ArgumentParser(description="The simulated market of the local stack")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--dump", action="store_true", help="print the stock list")
    parser.add_argument("--form", choices=["full", "simple", "compact"], default="full")
    parser.add_argument("--events", type=int, default=0, help="print the first N publishes")
    args = parser.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    market = Market(seed=args.seed, count=args.count)
    if args.dump:
        rows = {"full": market.stock_list_full, "simple": market.stock_list_simple,
                "compact": market.stock_list_compact}[args.form]()
        for row in rows:
            print(compact(row))
    for _ in range(args.events):
        for pub in market.step():
            print(pub.topic, compact(pub.frame()))
    if not args.dump and not args.events:
        parser.print_help()


if __name__ == "__main__":
    main()
