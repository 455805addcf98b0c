"""The partners' lists and the new-high lists of the simulated market (a feed of market.load_feeds).

Partner lists (the account server answers the whole lists, 2140 -> 2141 and 2145 -> 2146; the changes
go out on the messenger's broker topics as extended channel publishes
[3, topic, dataCmd, item, dataId, changeType, ""]):
    220 stock compression  [ExpId, RegDate (day count), StockCode, StockName, Idx]   "/scx/", 2142
    222 top picks          [ExpId, StockCode, StockName, StopLossPrice, Idx]         "/tpx/", 2147
The account server's whole lists are where they start; the feed changes them for the same partners
("exp01" and "exp02"): a pick added, its stop-loss moved or dropped, a stock narrowed down today or
dropped (only rows the feed added itself are moved or dropped).

New-high lists (the data server answers 190 [dataId] with 192 [dataId, [[code], ...]]; changes are
196 item changes [dataId, code, changeType, [code]] on "CD"):
    110 / 111  26 weeks, at a new high / near one
    114 / 115  52 weeks
    116 / 117  260 weeks
A stock at a new high over 26 weeks is often one over 52 weeks and five years too, so the lists
overlap: some stocks are in all three "at a new high" lists.

Everything draws from a random stream of its own, so the rest of the market stays as it was.
"""

import random

from market import Publish, day_serial

STOCK_COMP_ID, TOP_PICKS_ID = 220, 222
STOCK_COMP_CMD, TOP_PICKS_CMD = 2142, 2147
STOCK_COMP_TOPIC, TOP_PICKS_TOPIC = "/scx/", "/tpx/"
PARTNERS = ("exp01", "exp02")
# (at a new high, near one) per period: 26, 52 and 260 weeks.
HIGH_IDS = ((110, 111), (114, 115), (116, 117))
ADD, UPDATE, REMOVE = 0, 1, 2


class ExPublish(Publish):
    """An extended channel publish of a partner list: the data id and the change type follow the item."""

    def __init__(self, cmd, item, data_id, change, topic):
        Publish.__init__(self, cmd, item, [], topic)
        self.data_id = data_id
        self.change = change

    def frame(self, channel=None):
        return [3, channel or self.topic, self.cmd, self.data, self.data_id, self.change, ""]


class PartnerLists:
    data_ids = tuple(i for pair in HIGH_IDS for i in pair)
    every = 7

    def __init__(self, market):
        self.market = market
        self.rng = random.Random("varnok-partner-lists-%d" % market.seed)
        self.turn = 0
        self.next_idx = 100
        self.candidates = [s.code for s in market.stocks if s.normal_ex and not s.halted]
        self.comp = []
        self.picks = []
        rng = self.rng
        self.highs = {}
        at_high = rng.sample(self.candidates, min(12, len(self.candidates)))
        all_three = at_high[:3]
        for period, (high_id, near_id) in enumerate(HIGH_IDS):
            # Three stocks are at a high over every period, the others over some.
            self.highs[high_id] = all_three + [c for c in at_high[3:] if rng.random() < 0.6]
            rest = [c for c in self.candidates if c not in self.highs[high_id]]
            self.highs[near_id] = rng.sample(rest, min(6, len(rest)))

    # ---- the whole lists ----

    def items(self, data_id):
        if data_id in self.highs:
            return [[code] for code in self.highs[data_id]]
        return None

    # ---- changes ----

    def step(self):
        self.turn += 1
        kind = self.turn % 3
        if kind == 1:
            return [self._pick_change()]
        if kind == 2:
            return [self._comp_change()]
        return [self._high_change()]

    def _idx(self):
        self.next_idx += 1
        return self.next_idx

    def _name(self, code):
        return self.market.by_code[code].name

    def _pick_change(self):
        rng = self.rng
        roll = rng.random()
        if self.picks and roll < 0.3:
            row = rng.choice(self.picks)
            row[3] = max(1, int(row[3] * rng.uniform(0.95, 1.02)))
            return ExPublish(TOP_PICKS_CMD, list(row), TOP_PICKS_ID, UPDATE, TOP_PICKS_TOPIC)
        if len(self.picks) > 6 or (self.picks and roll < 0.45):
            row = self.picks.pop(rng.randrange(len(self.picks)))
            return ExPublish(TOP_PICKS_CMD, row, TOP_PICKS_ID, REMOVE, TOP_PICKS_TOPIC)
        partner = rng.choice(PARTNERS)
        taken = {r[1] for r in self.picks if r[0] == partner}
        code = rng.choice([c for c in self.candidates if c not in taken])
        price = self.market.by_code[code].sp
        row = [partner, code, self._name(code), int(price * 0.9), self._idx()]
        self.picks.append(row)
        return ExPublish(TOP_PICKS_CMD, list(row), TOP_PICKS_ID, ADD, TOP_PICKS_TOPIC)

    def _comp_change(self):
        rng = self.rng
        today = float(int(day_serial(self.market.clock())))
        if len(self.comp) > 12 or (self.comp and rng.random() < 0.3):
            row = self.comp.pop(rng.randrange(len(self.comp)))
            return ExPublish(STOCK_COMP_CMD, row, STOCK_COMP_ID, REMOVE, STOCK_COMP_TOPIC)
        partner = rng.choice(PARTNERS)
        taken = {r[2] for r in self.comp if r[0] == partner and r[1] == today}
        code = rng.choice([c for c in self.candidates if c not in taken])
        row = [partner, today, code, self._name(code), self._idx()]
        self.comp.append(row)
        return ExPublish(STOCK_COMP_CMD, list(row), STOCK_COMP_ID, ADD, STOCK_COMP_TOPIC)

    def _high_change(self):
        rng = self.rng
        data_id = rng.choice(self.data_ids)
        codes = self.highs[data_id]
        if codes and (len(codes) > 14 or rng.random() < 0.4):
            code = codes.pop(rng.randrange(len(codes)))
            return Publish(196, [data_id, code, REMOVE, [code]], ["CD"], "CD")
        code = rng.choice([c for c in self.candidates if c not in codes])
        codes.append(code)
        return Publish(196, [data_id, code, ADD, [code]], ["CD"], "CD")


def make(market):
    return PartnerLists(market)
