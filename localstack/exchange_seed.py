#!/usr/bin/env python3
"""Writes the configuration of a broker stand-in's exchange (Vuzizu/, Kiwoom/ or Kyobo/exchange.json) from
the seed of the simulated market, so that the broker's stocks are the stocks the maker's servers list.
The same user logs in to each of the three brokers.

    exchange_seed.py --out DIR/Vuzizu/exchange.json [--seed N] [--count N] [--clock system|manual]
"""

import argparse
import json
import os

from market import Market

# The broker login and the accounts of the local stand-in.
USER_ID, USER_PASSWORD, CERT_PASSWORD = "vzuser", "vzpw", "vzcert"
ACCOUNTS = [
    ("55501234501", "홍길동", "주식", "0000", 50000000),
    ("55501234502", "홍길동", "연금", "0000", 10000000),
]


def exchange_config(seed, count, clock):
    market = Market(seed=seed, count=count)
    stocks = [s.stock_data() for s in market.stocks]
    accounts = [{"number": n, "name": name, "nickname": nick, "password": pw, "cash": cash, "holdings": {}}
                for n, name, nick, pw, cash in ACCOUNTS]
    # A few shares of the first listed stocks, so that selling works from the start.
    for stock in stocks[:3]:
        accounts[0]["holdings"][stock[0]] = 100
    return {
        "seed": seed,
        "clock": clock,
        "participants": {"enabled": True, "interval_ms": 1000},
        "stocks": stocks,
        # The Kyobo control logs in through its own login window, which the program's filler types
        # into and confirms; the Kiwoom control's login window is typed into by the program and then
        # confirmed by the user, whom its stand-in plays.
        "login_window": True,
        "user_confirms_login": True,
        # Kiwoom takes account passwords only in its own account window; its stand-in plays the user
        # there too and types each account's password.
        "user_types_account_passwords": True,
        "users": [{"id": USER_ID, "password": USER_PASSWORD, "cert_password": CERT_PASSWORD,
                   "accounts": accounts}],
    }


def main():
    parser = argparse.ArgumentParser(description="Writes the broker library stand-in's exchange.json")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--clock", choices=["system", "manual"], default="system")
    args = parser.parse_args()
    config = exchange_config(args.seed, args.count, args.clock)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(config, f, ensure_ascii=False)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
