#!/usr/bin/env python3
"""Checks that the simulated market's index lists are one market: the data server answers from a market
that may never step, the publisher pushes from another that steps all the time, and every list that
carries a composite index (the quote 90, the day candles 80/82 and the sectors' 10001/11001, today's
summary 200, the summary rows 236, the indicators 202/204 and the minute lists 510/512) must give the
same value at the same moment, whichever process answers and however often it stepped. The minute line
moves by small steps only, and the investor amounts at a moment do not depend on the steps either."""

import datetime
import os
import sys
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "localstack"))

import market  # noqa: E402

SEED = 7
COMPOSITES = (("0001", 80, 10001, 510, 232, 1, 202), ("1001", 82, 11001, 512, 234, 2, 204))


class Clock:
    """A settable clock: a weekday of the test's own choosing at a given time of day (local time)."""

    def __init__(self, hour, minute, second=0):
        day = datetime.date(2026, 3, 4)  # a Wednesday
        self.now = time.mktime((day.year, day.month, day.day, hour, minute, second, 0, 0, -1))

    def __call__(self):
        return self.now

    def advance(self, seconds):
        self.now += seconds


def index_views(m, upcode, candles_id, sector_id, minute_id, summary_kind, indicator_id):
    """The composite's current value as each list gives it, by name."""
    quote = next(q for q in m.data_items(90) if q[0] == upcode)
    today = next(t for t in m.data_items(200) if t[0] == upcode)
    summary = next(r for r in m.data_items(236) if r[0] == summary_kind)
    indicator = m.data_items(indicator_id)[0]  # newest day first
    return {
        "90 quote": quote[4],
        "%d today's candle" % candles_id: m.data_items(candles_id)[-1][0][4] / 100.0,
        "%d today's candle" % sector_id: m.data_items(sector_id)[-1][0][4] / 100.0,
        "200 today": today[2],
        "236 summary": summary[1],
        "%d today's indicator" % indicator_id: indicator[2],
        "%d last minute" % minute_id: m.data_items(minute_id)[-1][1],
    }


class IndexMarketTest(unittest.TestCase):
    def test_every_list_and_every_process_shows_the_same_index(self):
        for hour, minute, second in ((10, 17, 25), (14, 59, 59), (16, 40, 0)):
            with self.subTest(time="%02d:%02d:%02d" % (hour, minute, second)):
                clock = Clock(hour, minute, second)
                answering = market.Market(seed=SEED, clock=clock)
                pushing = market.Market(seed=SEED, clock=clock)
                for _ in range(900):
                    pushing.step()
                for upcode, *ids in COMPOSITES:
                    a = index_views(answering, upcode, ids[0], ids[1], ids[2], ids[4], ids[5])
                    b = index_views(pushing, upcode, ids[0], ids[1], ids[2], ids[4], ids[5])
                    self.assertEqual(len(set(a.values())), 1, "%s: one value in every list: %r" % (upcode, a))
                    self.assertEqual(a, b, "%s: the stepped market shows what the other shows" % upcode)

    def test_the_pushes_carry_the_value_the_lists_answer(self):
        clock = Clock(11, 5, 10)
        answering = market.Market(seed=SEED, clock=clock)
        pushing = market.Market(seed=SEED, clock=clock)
        for _ in range(40):
            clock.advance(7)
            pushed = {}
            for pub in pushing.step():
                if pub.cmd == 196:
                    data_id, item_id, _, item = pub.data
                    pushed[(data_id, item_id)] = item
            for (data_id, item_id), item in pushed.items():
                if data_id == 90:
                    self.assertEqual(item, next(q for q in answering.data_items(90) if q[0] == item_id))
                elif data_id in (80, 82):
                    self.assertEqual(item, answering.data_items(data_id)[-1])
                elif data_id in (510, 512, 232, 234):
                    self.assertIn(item, answering.data_items(data_id))
                elif data_id == 236:
                    self.assertIn(item, answering.data_items(236))

    def test_the_minute_line_has_no_cliff_and_moves_only_with_time(self):
        clock = Clock(13, 0, 30)
        m = market.Market(seed=SEED, clock=clock)
        for minute_id in (510, 512):
            points = m.data_items(minute_id)
            self.assertEqual(points[0][0], "0901")
            self.assertEqual(points[-1][0], "1300")
            before = list(points[-1])
            for _ in range(3000):
                m.step()
            self.assertEqual(m.data_items(minute_id)[-1], before, "steps without time move nothing")
            values = [p[1] for p in m.data_items(minute_id)]
            for earlier, later in zip(values, values[1:]):
                self.assertLess(abs(later - earlier) / earlier, 0.002, "a minute moves the index a little")
        # Time goes on: the minute in progress becomes final as it was, and the next one begins.
        last = m.data_items(510)[-1]
        clock.advance(30)
        self.assertEqual(m.data_items(510)[-2][0], last[0])
        self.assertEqual(m.data_items(510)[-1][0], "1301")
        self.assertLess(abs(m.data_items(510)[-2][1] - last[1]) / last[1], 0.002)

    def test_investor_amounts_do_not_depend_on_the_steps(self):
        clock = Clock(9, 40, 45)
        answering = market.Market(seed=SEED, clock=clock)
        pushing = market.Market(seed=SEED, clock=clock)
        for _ in range(600):
            pushing.step()
        for data_id in (232, 234):
            self.assertEqual(answering.data_items(data_id), pushing.data_items(data_id))
            self.assertEqual(answering.data_items(data_id)[-1][0], "0940")

    def test_a_step_while_the_session_opens_publishes_the_minutes_its_lists_hold(self):
        # The clock moves on while a step runs: here it passes 09:01:00, the first minute of the session,
        # between one reading and the next, so that the whole day before gives way to one minute.
        class Ticking(Clock):
            def __call__(self):
                self.now += 0.05
                return self.now

        for start in (58.5, 59.0, 59.5, 59.8, 59.9):
            with self.subTest(start=start):
                clock = Ticking(9, 0, 0)
                m = market.Market(seed=SEED, clock=clock)
                m.step()
                clock.now = Clock(9, 0, 0).now + start
                for _ in range(40):
                    m.step()
                self.assertEqual(m.data_items(510)[-1][0], "0901")

    def test_the_day_candles_end_in_today_and_yesterday_closes_at_the_quotes_base(self):
        clock = Clock(10, 0, 0)
        m = market.Market(seed=SEED, clock=clock)
        for upcode, candles_id, *_ in COMPOSITES:
            candles = [c[0] for c in m.data_items(candles_id)]
            quote = next(q for q in m.data_items(90) if q[0] == upcode)
            yesterday = candles[-2][4] / 100.0
            self.assertAlmostEqual(quote[7], round(quote[4] - yesterday, 2), places=2, msg="change")
            today = candles[-1]
            self.assertTrue(today[2] >= max(today[1], today[4]) and today[3] <= min(today[1], today[4]))
            self.assertEqual(int(today[0]), int(market.day_serial(clock())))


if __name__ == "__main__":
    unittest.main()
