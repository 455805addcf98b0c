#!/usr/bin/env python3
"""The widest frame each link's real messages reach, as the local stack's own servers make them (JsonReadBench
reads them through each link's road). Prints one line a frame, "<name> <frame text>":

    data-stocklist   the data server's full stock list (22) of the stack's market (300 stocks)
    data-market      the same list for a whole market of 4,000 stocks (the stack's stocks again under new codes)
    mainmq           the widest of the publishes of 2,000 steps of the stack's market
    account          the widest of the account server's replies to the program's list requests

    widest_frames.py [--seed 1] [--count 300]
"""

import argparse
import asyncio
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "localstack"))

from market import Market, compact  # noqa: E402

MARKET_STOCKS = 4000


def values(value):
    """The elements and members of a value at every depth, a JSON text inside a frame's "t" included."""
    if isinstance(value, list):
        return len(value) + sum(values(v) for v in value)
    if isinstance(value, dict):
        inner = value.get("t")
        nested = 0
        if isinstance(inner, str) and inner[:1] in "[{":
            try:
                nested = values(json.loads(inner))
            except ValueError:
                pass
        return len(value) + sum(values(v) for v in value.values()) + nested
    return 0


def whole_market(items):
    """The items again and again under new codes until there are MARKET_STOCKS of them."""
    out = []
    while len(out) < MARKET_STOCKS:
        for item in items:
            if len(out) == MARKET_STOCKS:
                break
            copy = json.loads(json.dumps(item))
            copy[0] = "%06d" % (900000 + len(out))
            out.append(copy)
    return out


async def account_replies(market):
    """Every reply of the account server to the program's list requests, as texts."""
    import accountserver

    class Conn:
        def __init__(self):
            self.id, self.user, self.role, self.ws = 1, "demo", "account", None
            self.watch_users = set()

    server = accountserver.AccountServer(None, "127.0.0.1:8080", None, market)
    sent = []

    async def send(conn, value):
        sent.append(value if isinstance(value, str) else accountserver.dumps(value))
        return True

    server.send = send
    conn = Conn()
    requests = [
        {"c": 101, "t": json.dumps({"UserId": "demo", "UserPwd": "demo1234"})},
        {"c": 125, "t": json.dumps({"UserId": "demo"})},
        {"c": 140, "t": "{}"},
        {"c": 159, "t": "{}"},
        {"c": 200, "t": json.dumps({"SearchText": "0"})},
        {"c": 210, "t": ""},
        {"c": 212, "t": ""},
        {"c": 216, "t": ""},
        {"c": 2001, "d": {"+": ["demo"]}},
        {"c": 2102, "d": {"+": ["cp01", "", "2000-01-01T00:00:00.000Z"]}},
        {"c": 2102, "d": {"+": ["", "exp01", "2000-01-01T00:00:00.000Z"]}},
        {"c": 2140, "t": ""},
        {"c": 2145, "t": ""},
        {"c": 2150, "t": ""},
        {"c": 222, "d": {"+": ["demo", 0, 1000]}},
    ]
    for request in requests:
        await server.on_frame(conn, json.dumps(request))
    return sent


def widest(texts):
    return max(texts, key=lambda t: values(json.loads(t)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    args = parser.parse_args()
    market = Market(seed=args.seed, count=args.count)
    items = market.stock_list_full()
    print("data-stocklist", compact([22, items]))
    print("data-market", compact([22, whole_market(items)]))
    publishes = [compact(pub.frame()) for _ in range(2000) for pub in market.step()]
    print("mainmq", widest(publishes))
    print("account", widest(asyncio.run(account_replies(Market(seed=args.seed, count=args.count)))))


if __name__ == "__main__":
    main()
