"""Extra numbered lists of the simulated market, one module per family of lists (see market.load_feeds)."""
