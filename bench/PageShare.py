#!/usr/bin/python3
"""Each page's share of the browser engine's work over a window of seconds, read through the engine's
remote-debugging port (the program started with QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:PORT): per page
its address, the main thread's busy time (tasks), the part of it in scripts, layout and style, the
number of frames it drew and the program's calls into it (the pages' own record, window.__calls).

    PageShare.py PORT SECONDS

Prints one line a page, busiest first, and a total line. Standard library and python3-websockets only.
"""
import asyncio
import json
import sys
import urllib.request

import websockets

METRICS = ("TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration", "LayoutCount",
           "RecalcStyleCount")
# The number of the pages' recorded calls now (the record is cut from the front when long, so the count
# of entries after a time is what tells the calls of the window).
CALLS_SINCE = "(function (t) { var c = window.__calls || []; var n = 0;" \
              " for (var i = c.length - 1; i >= 0; i--) { var e = c[i];" \
              " if (e && typeof e.t === 'number') { if (e.t < t) break; n++; } } return n; })"


class Page:
    def __init__(self, target):
        self.url = target["url"]
        self.ws_url = target["webSocketDebuggerUrl"]
        self.next_id = 0
        self.ws = None

    async def call(self, method, params=None):
        self.next_id += 1
        await self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        while True:
            answer = json.loads(await self.ws.recv())
            if answer.get("id") == self.next_id:
                return answer.get("result", {})

    async def metrics(self):
        result = await self.call("Performance.getMetrics")
        return {m["name"]: m["value"] for m in result.get("metrics", [])}

    async def evaluate(self, expression):
        result = await self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")


async def main(port, seconds):
    with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10) as f:
        targets = [t for t in json.load(f) if t.get("type") == "page" and t.get("webSocketDebuggerUrl")]
    pages = [Page(t) for t in targets]
    for p in pages:
        p.ws = await websockets.connect(p.ws_url, max_size=None, open_timeout=10)
        await p.call("Performance.enable", {"timeDomain": "threadTicks"})
    before = [await p.metrics() for p in pages]
    starts = [await p.evaluate("performance.now()") for p in pages]
    await asyncio.sleep(seconds)
    after = [await p.metrics() for p in pages]
    calls = [await p.evaluate(CALLS_SINCE + "(%f)" % (s or 0)) for p, s in zip(pages, starts)]
    rows = []
    for p, b, a, c in zip(pages, before, after, calls):
        d = {k: a.get(k, 0) - b.get(k, 0) for k in METRICS}
        rows.append((d, c, a.get("JSHeapUsedSize", 0), p.url))
        await p.ws.close()
    rows.sort(key=lambda r: -r[0]["TaskDuration"])
    total = {k: sum(r[0][k] for r in rows) for k in METRICS}
    print("    pages' main-thread work over %d s (%% of one core: busy, script, layout, style; layouts, style"
          " passes and the program's calls a second; script heap MB):" % seconds)
    for d, c, heap, url in rows + [(total, sum(r[1] or 0 for r in rows), sum(r[2] for r in rows), "all pages")]:
        short = url.split("?")[0]
        print("      %5.1f %5.1f %5.1f %5.1f  %6.1f %6.1f %7.1f  %6.1f  %s" % (
            100 * d["TaskDuration"] / seconds, 100 * d["ScriptDuration"] / seconds,
            100 * d["LayoutDuration"] / seconds, 100 * d["RecalcStyleDuration"] / seconds,
            d["LayoutCount"] / seconds, d["RecalcStyleCount"] / seconds, (c or 0) / seconds, heap / 1048576, short))


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), float(sys.argv[2])))
