"""The partners' search formulas (240) and the stocks they catch (242).

Formulas: [ExpId, FilterId, FilterName, ApiUserId] for the partners "exp01" and "exp02".
Hits: [ExpId, FilterId, StockCode, SignalTime (day count), SignalPrice], keyed "exp|filter|code|".
A new or renewed hit goes out as the item change 196 [242, key, changeType, hit] on the formula's
topic (and WebSocket channel) "ruri/<exp>/<filter>" (the client subscribes "ruri/<exp>/#" for the
partners it follows);
sometimes a hit ends (changeType 2). Now and then a formula is announced again, unchanged, as the item
change 196 [240, "exp|filter|", 1, formula] on "CD".
"""

import random

from market import Publish, day_serial

FORMULAS_ID = 240
HITS_ID = 242
FORMULAS = [
    ["exp01", 1, "돌파 검색식", ""],
    ["exp01", 2, "눌림목 검색식", ""],
    ["exp02", 1, "거래량 급증", ""],
]


def key(exp_id, filter_id, code):
    return "%s|%d|%s|" % (exp_id, filter_id, code)


def topic(exp_id, filter_id):
    return "ruri/%s/%d" % (exp_id.rstrip("/"), filter_id)


class KeywordLists:
    data_ids = (FORMULAS_ID, HITS_ID)
    every = 11

    def __init__(self, market):
        self.market = market
        self.rng = random.Random("varnok-keyword-%d" % market.seed)
        self.codes = [s.code for s in market.stocks if s.normal_ex]
        self.hits = {}
        now = market.clock()
        for exp_id, filter_id, _, _ in FORMULAS:
            for i, code in enumerate(self.rng.sample(self.codes, 6)):
                # The morning's hits, a few minutes apart, and one of yesterday.
                when = now - 86400 if i == 0 else now - 60 * self.rng.randrange(1, 120)
                self._put(exp_id, filter_id, code, when)

    def _put(self, exp_id, filter_id, code, when):
        stock = self.market.by_code[code]
        hit = [exp_id, filter_id, code, day_serial(when), stock.c]
        self.hits[key(exp_id, filter_id, code)] = hit
        return hit

    def items(self, data_id):
        if data_id == FORMULAS_ID:
            return [list(f) for f in FORMULAS]
        return [list(hit) for _, hit in sorted(self.hits.items())]

    def step(self):
        if self.rng.random() < 0.05:
            # Now and then the server announces a formula again (unchanged) on "CD".
            formula = self.rng.choice(FORMULAS)
            item_key = "%s|%d|" % (formula[0], formula[1])
            return [Publish(196, [FORMULAS_ID, item_key, 1, list(formula)], ["CD"], "CD")]
        exp_id, filter_id, _, _ = self.rng.choice(FORMULAS)
        channel = topic(exp_id, filter_id)
        mine = sorted(k for k, h in self.hits.items() if h[0] == exp_id and h[1] == filter_id)
        if mine and (self.rng.random() < 0.2 or len(mine) > 15):
            item_key = self.rng.choice(mine)
            hit = self.hits.pop(item_key)
            return [Publish(196, [HITS_ID, item_key, 2, list(hit)], [channel], channel)]
        code = self.rng.choice(self.codes)
        item_key = key(exp_id, filter_id, code)
        change = 1 if item_key in self.hits else 0
        hit = self._put(exp_id, filter_id, code, self.market.clock())
        return [Publish(196, [HITS_ID, item_key, change, list(hit)], [channel], channel)]


def make(market):
    return KeywordLists(market)
