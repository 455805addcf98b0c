"""The volatility interruptions (156), the top market capitalisations (160 all, 162 KOSPI, 164 KOSDAQ)
and the combined capture (226) of the simulated market.

Item arrays (the data of 192, and the item of each 196 change on "CD"):
    156 [code, kind (0 static, 1 dynamic), VI price, disparity %, price, change, change %, base price,
         "HH:MM:SS" trigger time, "HH:MM:SS" release time or ""]; item id "code|kind|"
    160, 162, 164 [code, market cap in millions of won, rank]; the top 100 by market cap; item id code
    226 [code, order number, supply/demand flag, chart flag, earnings flag] (flags 1 or 0): the stocks of
         the supply/demand (10) and chart (12) signal lists and of a set of earnings picks; item id code

Every EVERY-th market step publishes the changes of these lists against what was last announced: a new
interruption or the release of one (its disparity renewed with the price), the ranks and caps that
moved (a few per list, entries and exits first), and the combined capture following the signal lists.
The lists the data server answers are the announced ones, so a client that applies every change holds
what a new client loads. The feed draws from a random stream of its own."""

import random
import sys
import time

EVERY = 10
VI_ID = 156
CAP_IDS = {160: None, 162: 1, 164: 2}  # data id -> market (None: all)
TOTAL_PICKUP_ID = 226
CAP_SIZE = 100
CAP_CHANGES_PER_STEP = 4
PICKUP_CHANGES_PER_STEP = 3
VI_MAX = 24


def make(market):
    return CaptureLists(market)


class CaptureLists:
    data_ids = (VI_ID, 160, 162, 164, TOTAL_PICKUP_ID)
    every = EVERY

    def __init__(self, market):
        self.market = market
        self.mod = sys.modules[type(market).__module__]
        self.rng = random.Random("varnok-capture-%d" % market.seed)
        self.vis = {}  # key -> item array
        candidates = [s.code for s in market.stocks if s.normal_ex and not s.halted]
        for code in self.rng.sample(candidates, 8):
            self._trigger(code, self.rng.randrange(2), released=self.rng.random() < 0.5)
        self.caps = {data_id: self._live_caps(data_id) for data_id in CAP_IDS}
        pool = sorted(set(market.sp_signals) | set(market.vp_signals))
        self.perf = set(self.rng.sample(pool, min(8, len(pool))))
        self.perf |= set(self.rng.sample(candidates, 4))
        self.pickup_counter = 0
        self.pickups = {}  # code -> item array
        for code, flags in sorted(self._live_flags().items()):
            self.pickups[code] = self._pickup_item(code, flags)

    # ---- the lists as announced ----

    def items(self, data_id):
        if data_id == VI_ID:
            return [list(item) for item in self.vis.values()]
        if data_id in CAP_IDS:
            return [[code, cap, no] for code, (cap, no) in
                    sorted(self.caps[data_id].items(), key=lambda kv: kv[1][1])]
        if data_id == TOTAL_PICKUP_ID:
            return [list(item) for item in self.pickups.values()]
        return None

    # ---- volatility interruptions ----

    def _clock_text(self):
        return time.strftime("%H:%M:%S", time.localtime(self.market.clock()))

    def _vi_item(self, stock, kind, vi_price, time_in, time_out):
        price = stock.c
        disparity = round((vi_price - price) / price * 100, 2) if price else 0.0
        change = price - stock.pc
        rate = round(change / stock.pc * 100, 2) if stock.pc else 0.0
        return [stock.code, kind, vi_price, disparity, price, change, rate, stock.sp, time_in, time_out]

    def _trigger(self, code, kind, released=False):
        """A new interruption: static at 10 % from the base price, dynamic at 3 % from the price."""
        stock = self.market.by_code[code]
        up = self.rng.random() < 0.6
        if kind == 0:
            target = stock.sp * (1.1 if up else 0.9)
        else:
            target = stock.c * (1.03 if up else 0.97)
        vi_price = max(stock.dp, min(stock.up, self.mod.align_down(int(target))))
        now = self._clock_text()
        item = self._vi_item(stock, kind, vi_price, now, now if released else "")
        key = "%s|%d|" % (code, kind)
        self.vis[key] = item
        return key, item

    def _vi_changes(self):
        rng = self.rng
        pending = [key for key, item in self.vis.items() if not item[9]]
        roll = rng.random()
        if pending and roll < 0.4:
            key = rng.choice(sorted(pending))
            old = self.vis[key]
            stock = self.market.by_code[old[0]]
            item = self._vi_item(stock, old[1], old[2], old[8], self._clock_text())
            if item[3] == old[3]:  # a release always tells: the disparity moves by at least a hundredth
                item[3] = round(item[3] + 0.01, 2)
            self.vis[key] = item
            return [self._publish(VI_ID, key, 1, item)]
        if len(self.vis) >= VI_MAX or (self.vis and roll > 0.9):
            key = rng.choice(sorted(self.vis))
            item = self.vis.pop(key)
            return [self._publish(VI_ID, key, 2, item)]
        candidates = [s.code for s in self.market.stocks if s.normal_ex and not s.halted]
        code, kind = rng.choice(candidates), rng.randrange(2)
        key = "%s|%d|" % (code, kind)
        change = 1 if key in self.vis else 0
        key, item = self._trigger(code, kind)
        return [self._publish(VI_ID, key, change, item)]

    # ---- market capitalisation ----

    def _live_caps(self, data_id):
        market = CAP_IDS[data_id]
        stocks = [s for s in self.market.stocks if s.normal_ex and (market is None or s.market == market)]
        caps = sorted(((s.shares * s.c // 1000, s.code) for s in stocks), key=lambda t: (-t[0], t[1]))
        return {code: (cap, no) for no, (cap, code) in enumerate(caps[:CAP_SIZE], start=1)}

    def _cap_changes(self, data_id):
        announced = self.caps[data_id]
        live = self._live_caps(data_id)
        pubs = []
        entered = sorted(code for code in live if code not in announced)
        left = sorted(code for code in announced if code not in live)
        moved = sorted(code for code in live if code in announced and live[code] != announced[code])
        for code in left[:CAP_CHANGES_PER_STEP]:
            cap, no = announced.pop(code)
            pubs.append(self._publish(data_id, code, 2, [code, cap, no]))
        for code in (entered + moved)[:CAP_CHANGES_PER_STEP]:
            change = 0 if code not in announced else 1
            announced[code] = live[code]
            pubs.append(self._publish(data_id, code, change, [code, live[code][0], live[code][1]]))
        return pubs

    # ---- combined capture ----

    def _live_flags(self):
        flags = {}
        for code in set(self.market.sp_signals) | set(self.market.vp_signals) | self.perf:
            flags[code] = (int(code in self.market.sp_signals), int(code in self.market.vp_signals),
                           int(code in self.perf))
        return flags

    def _pickup_item(self, code, flags):
        self.pickup_counter += 1
        return [code, self.pickup_counter] + list(flags)

    def _pickup_changes(self):
        if self.rng.random() < 0.2:  # now and then an earnings pick comes or goes
            candidates = sorted(self.pickups)
            code = self.rng.choice(candidates)
            (self.perf.discard if code in self.perf else self.perf.add)(code)
        live = self._live_flags()
        pubs = []
        for code in sorted(self.pickups):
            if len(pubs) >= PICKUP_CHANGES_PER_STEP:
                break
            if code not in live:
                pubs.append(self._publish(TOTAL_PICKUP_ID, code, 2, self.pickups.pop(code)))
            elif tuple(self.pickups[code][2:]) != live[code]:
                item = [code, self.pickups[code][1]] + list(live[code])
                self.pickups[code] = item
                pubs.append(self._publish(TOTAL_PICKUP_ID, code, 1, item))
        for code in sorted(live):
            if len(pubs) >= PICKUP_CHANGES_PER_STEP:
                break
            if code not in self.pickups:
                self.pickups[code] = self._pickup_item(code, live[code])
                pubs.append(self._publish(TOTAL_PICKUP_ID, code, 0, self.pickups[code]))
        return pubs

    # ---- the step ----

    def _publish(self, data_id, item_id, change, item):
        return self.mod.Publish(196, [data_id, item_id, change, list(item)], ["CD"], "CD")

    def step(self):
        pubs = self._vi_changes()
        for data_id in CAP_IDS:
            pubs.extend(self._cap_changes(data_id))
        pubs.extend(self._pickup_changes())
        return pubs
