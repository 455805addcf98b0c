"""The company lists of one stock that the chart window's company panel asks for (command 194), made up
from the stock and the market's seed so that the same stock always gets the same answer:

  16  daily net buying: [code, [[day, F, K, M, R], ...]], the newest day first
  39  yearly results:    [code, [1, [[idx, "YYYY/12", sales, operating, net, margin, growth, forecast], ...]]]
  40  quarterly results: [code, [0, [... "YYYY/MM" ...]]]
  100 detail per day:    [[code, [[day, F, K, M, R, 12 more groups, close, change, rate, volume], ...]]]
  142 executives:        [code, "YYYYMM", [[title, name, shares, career], ...]]
  144 major holders:     [code, "YYYYMM", [[name, relation, kind, shares, ratio, preferred, ratio], ...]]

Days are day counts (days since 1899-12-30); figures are whole numbers (shares in thousands, money in
100 million won). Any other data id, or a code the market does not list, gets the empty list."""

import random
import time

from market import day_serial, local_midnight

SURNAMES = ["김", "이", "박", "최", "정", "강", "조", "윤"]
GIVEN = ["민준", "서연", "도윤", "지우", "하준", "수아", "시우", "지호"]
TITLES = ["대표이사", "사내이사", "사외이사", "감사", "전무", "상무"]
CAREERS = ["전 %s 전략기획실장", "현 %s 경영지원본부장", "전 %s 연구소장", "%s 재무담당 임원"]


def weekdays_back(today, count):
    days, day = [], today
    while len(days) < count:
        if time.localtime(day).tm_wday < 5:
            days.append(day)
        day = local_midnight(day - 43200)
    return days


def person(rng):
    return rng.choice(SURNAMES) + rng.choice(GIVEN)


def company_item(market, data_id, code):
    stock = market.by_code.get(code)
    if stock is None:
        return []
    rng = random.Random("varnok-company-%d-%d-%s" % (market.seed, data_id, code))
    year = time.localtime(market.today).tm_year
    scale = max(1, stock.sp * stock.shares // 10 ** 10)
    if data_id == 16:
        days = []
        for day in weekdays_back(market.today, 20):
            f, k, m = (rng.randint(-5000, 5000) * scale for _ in range(3))
            days.append([int(day_serial(day)), f, k, m, -(f + k)])
        return [code, days]
    if data_id in (39, 40):
        periods = ["%d/12" % (year - i) for i in range(5)] if data_id == 39 else \
            ["%d/%02d" % (year - (i + 1) // 4, 12 - 3 * ((i + 1) % 4)) for i in range(5)]
        rows, prev = [], None
        for i, period in enumerate(periods):
            sales = rng.randint(500, 5000) * scale
            biz = int(sales * rng.uniform(-0.05, 0.2))
            net = int(biz * rng.uniform(0.5, 0.9))
            rows.append([i, period, sales, biz, net, round(biz * 100.0 / sales, 2), 0, 1 if i == 0 else 0])
        for i in range(len(rows) - 1):
            now, before = rows[i][3], rows[i + 1][3]
            rows[i][6] = 999999 if before <= 0 < now else 999998 if now <= 0 < before else \
                round((now - before) * 100.0 / abs(before), 2) if before else 0
        return [code, [1 if data_id == 39 else 0, rows]]
    if data_id == 100:
        days, close = [], stock.sp
        for day in weekdays_back(market.today, 20):
            groups = [rng.randint(-3000, 3000) * scale for _ in range(16)]
            change = rng.randint(-20, 20) * max(1, close // 1000)
            days.append([int(day_serial(day))] + groups + [close, change, round(change * 100.0 / close, 2),
                                                           rng.randint(100000, 900000)])
            close = max(100, close - change)
        return [[code, days]]
    month = "%d12" % (year - 1)
    if data_id == 142:
        rows = [[TITLES[i % len(TITLES)], person(rng), rng.randint(0, 50000),
                 rng.choice(CAREERS) % stock.name] for i in range(6)]
        return [code, month, rows]
    if data_id == 144:
        owner = person(rng)
        rows = [[owner, "본인", "개인", rng.randint(1000, 9000) * 10, round(rng.uniform(10, 25), 2), 0, 0.0]]
        for relation in ("배우자", "자녀", "계열회사"):
            rows.append([person(rng) if relation != "계열회사" else stock.name[:2] + "홀딩스", relation,
                         "법인" if relation == "계열회사" else "개인", rng.randint(100, 3000) * 10,
                         round(rng.uniform(0.1, 5), 2), 0, 0.0])
        return [code, month, rows]
    return []
