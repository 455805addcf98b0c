"""The earnings signals (150) and the earnings turnarounds (152).

Items: [code, type, logic] with type 0 quarterly, 1 yearly and logic the 0-based index of the logic
that found the stock; the list's key is "code|type|", so a stock may hold a signal of each type.
Changes go out as item changes 196 [dataId, "code|type|", changeType, [code, type, logic]] on "CD":
mostly new or renewed signals, sometimes one that ends.
"""

import random

from market import Publish

EARNINGS_ID = 150
TURNAROUND_ID = 152
LOGIC_COUNT = 4


def key(code, kind):
    return "%s|%d|" % (code, kind)


class EarningsLists:
    data_ids = (EARNINGS_ID, TURNAROUND_ID)
    every = 7

    def __init__(self, market):
        self.rng = random.Random("varnok-earnings-%d" % market.seed)
        self.codes = [s.code for s in market.stocks if s.normal_ex]
        self.lists = {EARNINGS_ID: {}, TURNAROUND_ID: {}}
        for data_id, count in ((EARNINGS_ID, 24), (TURNAROUND_ID, 12)):
            for code in self.rng.sample(self.codes, count):
                self._put(data_id, code, self.rng.randrange(2))
            # A few stocks with both a quarterly and a yearly signal.
            for code in self.rng.sample(sorted({c for c, _ in self.lists[data_id]}), 3):
                self._put(data_id, code, 0)
                self._put(data_id, code, 1)

    def _put(self, data_id, code, kind):
        record = [code, kind, self.rng.randrange(LOGIC_COUNT)]
        self.lists[data_id][(code, kind)] = record
        return record

    def items(self, data_id):
        return [list(record) for _, record in sorted(self.lists[data_id].items())]

    def step(self):
        data_id = self.rng.choice(self.data_ids)
        signals = self.lists[data_id]
        if signals and (self.rng.random() < 0.25 or len(signals) > 40):
            code, kind = self.rng.choice(sorted(signals))
            record = signals.pop((code, kind))
            return [Publish(196, [data_id, key(code, kind), 2, list(record)], ["CD"], "CD")]
        code = self.rng.choice(self.codes)
        kind = self.rng.randrange(2)
        change = 1 if (code, kind) in signals else 0
        record = self._put(data_id, code, kind)
        return [Publish(196, [data_id, key(code, kind), change, list(record)], ["CD"], "CD")]


def make(market):
    return EarningsLists(market)
