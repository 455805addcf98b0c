// The chart pages' script driven as the program drives it, with a small stand-in of the page's elements
// and of the charting library that records what the page hands it: the call log, the candles as the
// chart gets them, the settings round trip, the new-high marks, the live candle, the extra series, the
// figures block, the draw report and the embedded-browser path.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {test} from "node:test";
import {fileURLToPath} from "node:url";
import vm from "node:vm";

const PAGES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "localstack", "web", "pages");
const SCRIPT = readFileSync(join(PAGES, "varnok-chart.js"), "utf8");
const DAY = 86400;
const T0 = Date.UTC(2026, 2, 2) / 1000; // a Monday, as Unix seconds

class Element {
  constructor(tag, id) {
    this.tag = tag;
    this.id = id;
    this.children = [];
    this.style = {};
    this.className = "";
    this.checked = false;
    this.listeners = {};
    this.text = "";
    this.writes = 0;
    const classes = new Set();
    this.classList = {
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
      contains: (name) => classes.has(name)
    };
  }
  get textContent() {
    return this.text + this.children.map((c) => c.textContent).join("");
  }
  set textContent(value) {
    this.writes++;
    this.text = String(value);
    this.children = [];
  }
  appendChild(child) {
    this.children.push(child);
    return child;
  }
  addEventListener(type, fn) {
    this.listeners[type] = fn;
  }
  click() {
    this.checked = !this.checked;
    this.listeners.change?.();
  }
}

// With viewEvents the chart's time scale tells where the view is (view(from) moves it there), as the
// real library's does.
function fakeLibrary({viewEvents = false} = {}) {
  const series = [];
  const viewListeners = [];
  const chart = {
    series,
    removed: [],
    // The chart's own options as given, in order.
    applied: [],
    applyOptions(o) {
      chart.applied.push(o);
    },
    view: (from) => viewListeners.forEach((fn) => fn({from, to: from + 120})),
    // Every data call: the series' number, the call, the points handed over and the series' points after.
    log: [],
    addSeries(kind, options, pane) {
      const s = {
        kind,
        options: {...options},
        pane,
        data: [],
        setData(d) {
          this.data = d.slice();
          chart.log.push({series: series.indexOf(this), fn: "setData", points: d.length, size: this.data.length});
        },
        updates: 0,
        update(p) {
          this.updates++;
          const last = this.data[this.data.length - 1];
          if (last && p.time < last.time) throw new Error("Cannot update oldest data");
          if (last && last.time === p.time) this.data[this.data.length - 1] = p;
          else this.data.push(p);
          chart.log.push({series: series.indexOf(this), fn: "update", points: 1, size: this.data.length});
        },
        applyOptions(o) {
          Object.assign(this.options, o);
        }
      };
      series.push(s);
      return s;
    },
    removeSeries(s) {
      series.splice(series.indexOf(s), 1);
      chart.removed.push(s);
    },
    panes: () => [0, 1, 2].map(() => ({setStretchFactor() {}})),
    subscribeCrosshairMove() {},
    clearCrosshairPosition() {},
    timeScale: () => ({
      setVisibleLogicalRange() {},
      fitContent() {},
      ...(viewEvents ? {subscribeVisibleLogicalRangeChange: (fn) => viewListeners.push(fn)} : {})
    })
  };
  const library = {
    chart,
    markers: null,
    ColorType: {Solid: "solid"},
    CrosshairMode: {Normal: 0},
    CandlestickSeries: "candles",
    LineSeries: "line",
    HistogramSeries: "histogram",
    createChart: () => chart,
    markerSets: [],
    createSeriesMarkers(series) {
      const set = {series, list: [], setMarkers(list) {
        this.list = list;
      }};
      library.markerSets.push(set);
      return set;
    }
  };
  return library;
}

// The page's values live in its own realm; compared here as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

// What a user sees of series drawn as one (the page draws the older days and the live day apart): their
// points by day, oldest first; of two for one day, the later series'.
function asShown(seriesList) {
  const byTime = new Map();
  for (const s of seriesList) for (const p of s.data) byTime.set(p.time, p);
  return [...byTime.values()].sort((a, b) => a.time - b.time);
}

function find(nodes, id) {
  for (const node of nodes) {
    if (node.id === id) return node;
    const inside = node.children && find(node.children, id);
    if (inside) return inside;
  }
  return null;
}

// A page of the given kind with the library (or without it), a webview channel (or none) and the
// embedded-browser functions when asked for.
function openPage(kind, {library = true, webview = true, embedded = false, viewEvents = false} = {}) {
  const ids = ["name", "code", "price", "change", "toggles", "legend", "chart", "notice"];
  if (kind !== "index") ids.push("info");
  const elements = Object.fromEntries(ids.map((id) => [id, new Element("div", id)]));
  const posted = [];
  const web2app = [];
  const frames = [];
  let clock = 1000;
  const window = {
    __calls: [],
    performance: {now: () => (clock += 2.5)},
    requestAnimationFrame: (fn) => frames.push(fn),
    console: {error() {}}
  };
  window.window = window;
  window.document = {
    title: "",
    body: {getAttribute: (name) => (name === "data-kind" ? kind : null)},
    getElementById: (id) => find(Object.values(elements), id),
    createElement: (tag) => new Element(tag),
    createTextNode: (text) => ({textContent: String(text)})
  };
  if (library) window.LightweightCharts = fakeLibrary({viewEvents});
  let reset = null;
  if (webview)
    window.chrome = {
      webview: {
        postMessage: (m) => posted.push(m),
        setReset: (fn) => {
          reset = fn;
        }
      }
    };
  let registered = null;
  if (embedded) {
    window.register = (fn) => {
      registered = fn;
    };
    window.web2app = (...args) => web2app.push(args);
  }
  const context = vm.createContext(window);
  vm.runInContext(SCRIPT, context);
  const lib = window.LightweightCharts;
  const bySeries = (kindName, pane) => lib.chart.series.filter((s) => s.kind === kindName && s.pane === pane);
  return {
    window,
    elements,
    get posted() {
      return plain(posted);
    },
    get web2app() {
      return plain(web2app);
    },
    registered: () => registered,
    // The host asking the page to return to the state it loads in, for the next window.
    reset: () => reset(),
    call: (cmd, obj) => window.processApp2Web(cmd, obj),
    // The next frames (count of them): each runs what the one before asked for. A live candle draws in
    // the first and its header shows in the second, the one the library paints the chart in.
    flushFrames: (count = 1) => {
      for (let i = 0; i < count; i++) frames.splice(0).forEach((fn) => fn());
    },
    view: (from) => lib.chart.view(from),
    pendingFrames: () => frames.length,
    // The chart's data calls since the last look.
    dataCalls: () => plain(lib.chart.log.splice(0)),
    calls: () => plain(window.__calls),
    candles: () => plain(asShown(bySeries("candles", 0))),
    volume: () => plain(asShown(bySeries("histogram", 1))),
    // One line an average (the series of one colour), with the options of its live day's series.
    averages: () => {
      const lines = new Map();
      for (const s of bySeries("line", 0)) lines.set(s.options.color, [...(lines.get(s.options.color) || []), s]);
      return plain([...lines.values()].map((pair) => ({options: pair.at(-1).options, data: asShown(pair)})));
    },
    volumeSeries: () => lib.chart.series.indexOf(bySeries("histogram", 1)[0]),
    // Live updates the candles got, over their series.
    candleUpdates: () => bySeries("candles", 0).reduce((sum, s) => sum + s.updates, 0),
    ext: () => plain(lib.chart.series.filter((s) => s.pane === 2)),
    markers: () => plain(lib.markerSets.flatMap((set) => set.list).sort((a, b) => a.time - b.time)),
    // The series the marks stand on: its number and its points.
    marksSeries: () => lib.chart.series.indexOf(lib.markerSets[0].series),
    marksBars: () => plain(lib.markerSets[0].series.data),
    info: () => elements.info.children.map((c) => c.children.map((s) => s.textContent).join("="))
  };
}

const candle = (day, close, volume = 100) => [(T0 + day * DAY) * 1000, close - 10, close + 20, close - 20, close, volume, volume * close];
const history = (days) => Array.from({length: days}, (_, i) => candle(i, 1000 + i * 10));

test("every call is logged with its candle count, and the candles reach the chart oldest first, one a day", () => {
  const page = openPage("stock");
  const later = candle(2, 1500, 300);
  page.call(232, {"#": "005930", "@": "삼성전자", "+": [candle(1, 1200), later, candle(0, 1100, 50), [1, "x"], candle(1, 1250)],
    W26H: "0", W52H: "0", W00H: "0"});
  page.call(234, {"#": "005930", "+": candle(2, 1510, 300)});
  page.call(260, {"#": "005930", SI: new Array(15).fill(0)});
  page.call(999, null);
  page.flushFrames(2);
  assert.deepEqual(page.calls().map(({cmd, n}) => [cmd, n]), [[232, 5], [234, 1], [260, 0], [999, 0]]);
  assert.ok(page.calls().every((c) => typeof c.t === "number"));
  assert.deepEqual(page.candles().map((c) => [c.time, c.close]), [[T0, 1100], [T0 + DAY, 1250], [T0 + 2 * DAY, 1510]]);
  assert.deepEqual(page.volume().map((v) => v.value), [50, 100, 300]);
  assert.equal(page.elements.name.textContent, "삼성전자");
  assert.equal(page.elements.price.textContent, "1,510");
  assert.match(page.elements.change.textContent, /^▲ 260 \(\+20\.80%\)$/);
  assert.equal(page.elements.price.className, "price up");
});

test("the call log keeps the newest entries of a long day", () => {
  const page = openPage("stock");
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  for (let i = 0; i < 20000; i++) page.call(234, {"#": "005930", "+": candle(2, 1000 + i)});
  page.flushFrames();
  const calls = page.window.__calls;
  assert.ok(calls.length <= 20000 && calls.length >= 10000, String(calls.length));
  assert.equal(calls[0].cmd, 234);
  assert.equal(page.candles().at(-1).close, 1000 + 19999);
});

test("a hostile stock name stays text", () => {
  const page = openPage("stock");
  const name = '<img src=x onerror="window.pwned=1">';
  page.call(232, {"#": "005930", "@": name, "+": history(3)});
  assert.equal(page.elements.name.textContent, name);
  assert.equal(page.elements.name.children.length, 0);
  assert.equal(page.window.document.title, name + " - 차트");
});

test("the saved settings come back with a full chart and every change is posted", () => {
  for (const [kind, key] of [["stock", "UI"], ["torv", "UI"], ["index", "UIJISU"]]) {
    const page = openPage(kind);
    page.call(232, {"#": "A", "@": "a", "+": history(130), [key]: ["MA20", {"mine": 1}]});
    assert.deepEqual(page.averages().map((s) => s.options.visible), [false, true, false, false], kind);
    assert.deepEqual(page.averages().map((s) => s.data.length), [126, 111, 71, 11], kind);
    page.elements.toggles.children[2].children[0].click(); // 60일 on
    assert.deepEqual(page.posted, [{[key]: [{"mine": 1}, "MA20", "MA60"]}], kind);
    assert.deepEqual(page.calls().at(-1), {post: {[key]: [{"mine": 1}, "MA20", "MA60"]}});
    // A payload without settings, or with settings that are not an array, leaves the switches alone.
    page.call(232, {"#": "A", "@": "a", "+": history(130), [key]: {"MA5": true}});
    page.call(232, {"#": "A", "@": "a", "+": history(130)});
    assert.deepEqual(page.averages().map((s) => s.options.visible), [false, true, true, false], kind);
  }
});

test("an empty saved array keeps the default averages; switching every one off is saved and comes back", () => {
  for (const [kind, key] of [["torv", "UI"], ["index", "UIJISU"]]) {
    const page = openPage(kind);
    page.call(232, {"#": "A", "@": "a", "+": history(130), [key]: []});
    assert.deepEqual(page.averages().map((s) => s.options.visible), [true, true, true, true], kind);
    for (let i = 0; i < 4; ++i) page.elements.toggles.children[i].children[0].click();
    assert.deepEqual(page.posted.at(-1), {[key]: ["MA-"]}, kind);
    page.call(232, {"#": "A", "@": "a", "+": history(130), [key]: ["MA-"]});
    assert.deepEqual(page.averages().map((s) => s.options.visible), [false, false, false, false], kind);
    page.elements.toggles.children[0].children[0].click();
    assert.deepEqual(page.posted.at(-1), {[key]: ["MA5"]}, kind);
  }
});

test("new-high days are marked on their candles; \"0\", an unknown day or another stock marks nothing", () => {
  const page = openPage("stock");
  const day = (i) => String((T0 + i * DAY) * 1000 + 9 * 3600 * 1000); // any moment of that day
  const full = (highs) => page.call(232, {"#": "005930", "@": "x", "+": history(10), W00H: "0", ...highs});
  full({W26H: day(8), W52H: day(3)});
  assert.deepEqual(page.markers().map((m) => [m.time, m.text]), [[T0 + 3 * DAY, "52주 신고가"], [T0 + 8 * DAY, "26주 신고가"]]);
  full({W26H: "0", W52H: day(40)});
  assert.deepEqual(page.markers(), []);
  page.call(228, {"#": "005930", W26H: day(5), W52H: day(5), W00H: "0"});
  assert.deepEqual(page.markers().map((m) => [m.time, m.text]), [[T0 + 5 * DAY, "26·52주 신고가"]]);
  page.call(228, {"#": "000660", W26H: day(6), W52H: "0", W00H: "0"});
  assert.deepEqual(page.markers(), []);
});

test("new highs the chart already marks leave the chart alone", () => {
  const page = openPage("stock");
  const day = (i) => String((T0 + i * DAY) * 1000);
  // [the full chart's highs, the highs that follow it, whether the chart is touched]
  const cases = [
    [{W26H: day(8), W52H: day(3)}, {W26H: day(8), W52H: day(3)}, false],
    [{W26H: "0", W52H: "0"}, {W26H: "0", W52H: "0"}, false],
    [{W26H: day(8), W52H: day(3)}, {W26H: day(9), W52H: day(3)}, true],
    [{W26H: "0", W52H: "0"}, {W26H: "0", W52H: day(3)}, true]
  ];
  for (const [first, next, touched] of cases) {
    page.call(232, {"#": "005930", "@": "x", "+": history(10), W00H: "0", ...first});
    const marked = page.markers();
    page.dataCalls();
    page.call(228, {"#": "005930", W00H: "0", ...next});
    assert.equal(page.dataCalls().length > 0, touched, JSON.stringify([first, next]));
    if (!touched) assert.deepEqual(page.markers(), marked);
  }
});

test("the marks stand on a series of their own, which trades leave alone unless they mark the live day", () => {
  // The library lays out and draws the whole chart twice when the data of a series with marks changes.
  const page = openPage("stock");
  const day = (i) => String((T0 + i * DAY) * 1000);
  page.call(232, {"#": "005930", "@": "x", "+": history(10), W26H: day(8), W52H: day(3), W00H: "0"});
  page.flushFrames(2);
  const marks = page.marksSeries();
  assert.deepEqual(page.marksBars().map((b) => [b.time, b.high]), [[T0 + 3 * DAY, 1050], [T0 + 8 * DAY, 1100]]);
  const trades = (day) => {
    page.dataCalls();
    for (let i = 0; i < 5; i++) {
      page.call(234, {"#": "005930", "+": candle(day, 2000 + i * 10, 100 + i)});
      page.flushFrames(2);
    }
    const calls = page.dataCalls();
    assert.ok(calls.length > 0);
    assert.deepEqual(calls.filter((c) => c.series === marks), [], "the marked days' series untouched by trades");
  };
  trades(9);
  page.call(234, {"#": "005930", "+": candle(10, 2100)}); // the next day
  page.flushFrames(2);
  trades(10);
  assert.deepEqual(page.markers().map((m) => m.time), [T0 + 3 * DAY, T0 + 8 * DAY]);
  // A mark on the live day stands above its high as the trades move it.
  page.call(228, {"#": "005930", W26H: day(10), W52H: day(3), W00H: "0"});
  page.call(234, {"#": "005930", "+": candle(10, 2500)});
  page.flushFrames(2);
  assert.deepEqual(page.marksBars().map((b) => [b.time, b.high]), [[T0 + 3 * DAY, 1050], [T0 + 10 * DAY, 2520]]);
  assert.deepEqual(page.candles().at(-1).high, 2520);
});

test("a trade's header, legend and figures are written in the frame the chart paints its candle in", () => {
  const page = openPage("stock");
  page.call(232, {"#": "005930", "@": "x", "+": history(5)});
  page.call(260, {"#": "005930", SI: [1, 0, 0, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0, 0]});
  assert.equal(page.info()[2], "시가총액=100억", "figures without a candle are written at once");
  page.flushFrames(2);
  const texts = () => [page.elements.price.textContent, page.elements.legend.textContent.includes("종 2,000"),
    page.info()[2]];
  const before = page.candleUpdates();
  page.call(234, {"#": "005930", "+": candle(4, 2000)});
  page.call(260, {"#": "005930", SI: [1, 0, 0, 0, 0, 0, 200, 0, 0, 0, 1, 0, 0, 0, 0]});
  assert.deepEqual(texts(), ["1,040", false, "시가총액=100억"]);
  page.flushFrames();
  assert.equal(page.candleUpdates() - before, 1, "the chart has the candle; the library paints it a frame later");
  assert.deepEqual(texts(), ["1,040", false, "시가총액=100억"]);
  page.flushFrames();
  assert.deepEqual(texts(), ["2,000", true, "시가총액=200억"]);
  assert.equal(page.pendingFrames(), 0);
  // Figures held for a candle that a full chart then replaced are written all the same.
  page.call(234, {"#": "005930", "+": candle(4, 2100)});
  page.call(260, {"#": "005930", SI: [1, 0, 0, 0, 0, 0, 300, 0, 0, 0, 1, 0, 0, 0, 0]});
  page.call(232, {"#": "005930", "@": "x", "+": history(5)});
  page.flushFrames(2);
  assert.equal(page.info()[2], "시가총액=300억");
  // A reset forgets held figures: the next window's page shows none of them.
  page.call(234, {"#": "005930", "+": candle(4, 2200)});
  page.call(260, {"#": "005930", SI: [1, 0, 0, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0]});
  page.reset();
  page.flushFrames(2);
  assert.ok(page.info().every((cell) => cell.endsWith("=-")));
});

test("the live candle replaces today's, adds a new day, and is ignored when older or of another stock", () => {
  const page = openPage("stock");
  page.call(234, {"#": "005930", "+": candle(0, 999)}); // nothing shown yet
  page.call(232, {"#": "005930", "@": "x", "+": history(5)});
  page.call(234, {"#": "005930", "+": candle(4, 2000)});
  page.call(234, {"#": "005930", "+": candle(5, 2100)});
  page.call(234, {"#": "005930", "+": candle(3, 1)});
  page.call(234, {"#": "000660", "+": candle(6, 1)});
  page.call(234, {"#": "005930", "+": [0, 1, 2, 3, 4]});
  page.flushFrames(2);
  assert.deepEqual(page.candles().slice(-3).map((c) => [c.time, c.close]),
    [[T0 + 3 * DAY, 1030], [T0 + 4 * DAY, 2000], [T0 + 5 * DAY, 2100]]);
  const ma5 = page.averages()[0].data;
  assert.deepEqual(ma5.at(-1), {time: T0 + 5 * DAY, value: (1020 + 1030 + 2000 + 2100 + 1010) / 5});
  assert.equal(page.elements.price.textContent, "2,100");
  assert.match(page.elements.legend.textContent, /^2026-03-07시 2,090고 2,120저 2,080종 2,100거래량 1005일 1,432$/);
});

test("live candles draw once a frame with the latest, and not at all while no frame comes (a hidden page)", () => {
  const page = openPage("stock");
  page.call(232, {"#": "005930", "@": "x", "+": history(5)});
  page.flushFrames();
  const before = page.candleUpdates();
  for (let i = 0; i < 50; i++) page.call(234, {"#": "005930", "+": candle(4, 2000 + i)});
  assert.equal(page.candleUpdates(), before, "nothing drawn before the frame");
  assert.equal(page.elements.price.textContent, "1,040", "the header waits for the frame too");
  page.flushFrames();
  assert.equal(page.candleUpdates() - before, 1, "one draw for the frame's 50 candles");
  assert.deepEqual(page.candles().at(-1).close, 2049);
  page.flushFrames();
  assert.equal(page.elements.price.textContent, "2,049");
  // A day's last candle and the next day's first in one frame: both days reach the chart, in order.
  page.call(234, {"#": "005930", "+": candle(4, 2100)});
  page.call(234, {"#": "005930", "+": candle(5, 2200)});
  page.call(234, {"#": "005930", "+": candle(5, 2300)});
  page.flushFrames();
  assert.deepEqual(page.candles().slice(-2).map((c) => [c.time, c.close]), [[T0 + 4 * DAY, 2100], [T0 + 5 * DAY, 2300]]);
  assert.equal(page.averages()[0].data.at(-1).time, T0 + 5 * DAY);
  // A full chart after live candles of the same frame draws everything; the frame adds nothing stale.
  page.call(234, {"#": "005930", "+": candle(5, 9999)});
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  const drawn = page.candleUpdates();
  page.flushFrames();
  assert.equal(page.candleUpdates(), drawn);
  assert.deepEqual(page.candles().map((c) => c.close), [1000, 1010, 1020]);
  assert.equal(page.elements.price.textContent, "1,020");
});

test("a live candle hands the chart only the live day: the older days' candles and averages are left alone", () => {
  const page = openPage("stock");
  const days = history(300);
  const marked = String((T0 + 100 * DAY) * 1000);
  page.call(232, {"#": "005930", "@": "x", "+": days, W26H: marked, W52H: "0", W00H: "0"});
  page.flushFrames();
  page.dataCalls();
  const header = ["name", "code"].map((id) => page.elements[id].writes);
  const legendParts = page.elements.legend.children.slice();
  const live = (close, volume, day = 299) => {
    page.call(234, {"#": "005930", "+": candle(day, close, volume)});
    page.flushFrames(2);
    return page.dataCalls();
  };
  // Trades of the live day: updates of the volume's last bar and of series of at most two days (the
  // live day and the day before, or the marked day).
  const volume = page.volumeSeries();
  const small = (c) => (c.series === volume ? c.fn === "update" && c.points === 1 : c.fn === "update" && c.size <= 2);
  for (let i = 0; i < 20; i++) {
    const calls = live(3990 + (i % 5) * 10, 1000 + i);
    assert.ok(calls.length > 0 && calls.length <= 6, JSON.stringify(calls));
    for (const c of calls) assert.ok(small(c), JSON.stringify(c));
  }
  // A trade at the same price moves the volume bar alone; the same candle again draws nothing.
  live(4020, 5000);
  assert.equal(live(4020, 6000).length, 1, "the volume bar alone");
  page.call(234, {"#": "005930", "+": candle(299, 4020, 6000)});
  assert.equal(page.pendingFrames(), 0);
  // The next day: each older series takes the day that ended with one update, and the live series
  // start the new day with at most two points.
  const calls = live(4100, 10, 300);
  for (const c of calls) {
    assert.ok(c.fn === "update" ? c.points === 1 : c.series !== volume && c.size <= 2, JSON.stringify(c));
  }
  assert.deepEqual(page.markers().map((m) => m.time), [T0 + 100 * DAY]);
  // The header's name and code and the legend's parts stayed as they were made.
  assert.deepEqual(["name", "code"].map((id) => page.elements[id].writes), header);
  assert.ok(page.elements.legend.children.every((span, k) => span === legendParts[k]));
  // What the chart shows is what a full chart of the same days shows.
  const full = openPage("stock");
  full.call(232, {"#": "005930", "@": "x", "+": [...days.slice(0, 299), candle(299, 4020, 6000), candle(300, 4100, 10)],
    W26H: marked, W52H: "0", W00H: "0"});
  assert.deepEqual(page.candles(), full.candles());
  assert.deepEqual(page.volume(), full.volume());
  assert.deepEqual(page.averages(), full.averages());
  assert.equal(page.elements.legend.textContent, full.elements.legend.textContent);
  assert.deepEqual(page.markers(), full.markers());
});

test("the extra series fill a lower pane for the shown stock only", () => {
  const page = openPage("stock");
  page.call(236, {"#": "005930", "@": "x", "+": [[(T0 + DAY) * 1000, 50, -7, 3], [T0 * 1000, 40, 10, 10]]});
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  const [spk, acc, holdings] = page.ext();
  assert.deepEqual([spk.options.title, acc.options.title, holdings.options.title], ["수급", "누적", "보유"]);
  assert.deepEqual(spk.data.map((p) => [p.time, p.value]), [[T0, 10], [T0 + DAY, -7]]);
  assert.deepEqual(acc.data.map((p) => p.value), [10, 3]);
  assert.deepEqual(holdings.data.map((p) => p.value), [40, 50]);
  page.call(232, {"#": "000660", "@": "y", "+": history(3)});
  assert.deepEqual(page.ext(), []);
  const index = openPage("index");
  index.call(232, {"#": "KOSPI", "@": "코스피", "+": history(12)});
  index.call(236, {"#": "KOSPI", "@": "코스피", "+": [[T0 * 1000, 0, 5, 0]]});
  assert.deepEqual(index.ext().map((s) => s.options.title), ["기관"]);
});

test("the figures block shows the stock's figures in Korean, and an empty block without a stock", () => {
  const page = openPage("stock");
  assert.ok(page.elements.info.classList.contains("empty"));
  page.call(260, {"#": "005930", SI: [12.34, -1.5, 0, 0, 0, 0, 4321, 1234.56, 45.6, 8975, 2, 500, 0.12, 0, 0]});
  assert.deepEqual(page.info(), ["종목코드=005930", "시장=코스닥", "시가총액=4,321억", "자본금=8,975억", "액면가=500원",
    "PER=12.34배", "ROE=-1.50%", "유보율=1,234.56%", "부채비율=45.60%", "신용비율=0.12%"]);
  assert.ok(!page.elements.info.classList.contains("empty"));
  // The capitalisation in the header's units, 조 and 억 (the figure comes in 억).
  for (const [eok, text] of [[4286304, "428조6,304억"], [40000, "4조"], [1234567890, "12경3,456조7,890억"], [0, "0억"]]) {
    page.call(260, {"#": "005930", SI: [0, 0, 0, 0, 0, 0, eok, 0, 0, 0, 1, 0, 0, 0, 0]});
    assert.equal(page.info()[2], "시가총액=" + text);
  }
  page.call(260, {"#": "", SI: new Array(15).fill(0)});
  assert.ok(page.elements.info.classList.contains("empty"));
  assert.ok(page.info().every((cell) => cell.endsWith("=-")));
  const small = openPage("torv");
  small.call(260, {"#": "005930", SI: [1, 2, 0, 0, 0, 0, 3, 4, 5, 6, 1, 7, 8, 0, 0]});
  assert.deepEqual(small.info().map((c) => c.split("=")[0]), ["시가총액", "액면가", "PER", "ROE", "유보율", "부채비율"]);
});

test("with the draw report on, a drawn full chart or live candle is reported after the next frame", () => {
  const page = openPage("stock");
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  page.flushFrames();
  assert.ok(!page.posted.some((m) => "drawn" in m), "off by default");
  page.window.__test.reportDraw = true;
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  page.call(234, {"#": "000660", "+": candle(3, 5)}); // not drawn: another stock
  page.call(234, {"#": "005930", "+": candle(3, 5)});
  page.call(260, {"#": "005930", SI: []});
  assert.deepEqual(page.posted, []);
  page.flushFrames();
  assert.deepEqual(page.posted.map((m) => m.drawn), [232], "the live candle is drawn in this frame, painted in the next");
  page.flushFrames();
  assert.deepEqual(page.posted.map((m) => m.drawn), [232, 234]);
  assert.ok(page.posted.every((m) => typeof m.ms === "number" && m.ms >= 0));
});

test("live candles that came while no report was asked (a hidden page's) are neither kept nor reported", () => {
  const page = openPage("stock");
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  page.flushFrames();
  for (let i = 0; i < 200; i++) page.call(234, {"#": "005930", "+": candle(3, 100 + i)});
  page.window.__test.reportDraw = true;
  page.call(234, {"#": "005930", "+": candle(3, 999)});
  page.flushFrames();
  page.flushFrames();
  assert.deepEqual(page.posted.map((m) => m.drawn), [234], "only the candle that came once reports were asked");
});

test("draws of the last window whose frames come only after a reset (a hidden page's) are not reported", () => {
  const page = openPage("stock");
  page.window.__test.reportDraw = true;
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  page.call(234, {"#": "005930", "+": candle(3, 5)});
  page.flushFrames();
  page.call(232, {"#": "005930", "@": "x", "+": history(4)});
  assert.equal(page.reset(), true);
  page.flushFrames();
  page.flushFrames();
  assert.deepEqual(page.posted.map((m) => m.drawn), [232], "only the draw whose frame came before the reset");
  assert.equal(page.window.__test.reportDraw, false);

  page.window.__test.reportDraw = true;
  page.call(232, {"#": "000660", "@": "y", "+": history(2)});
  page.flushFrames();
  assert.deepEqual(page.posted.map((m) => m.drawn), [232, 232], "the next window's draws are reported");
});

test("an emptied chart hides its scales' labels and grid lines until the next chart comes", () => {
  const page = openPage("stock");
  const lib = page.window.LightweightCharts;
  const look = () => {
    const last = plain(lib.chart.applied.at(-1) || {});
    return last.layout ? [last.layout.textColor, last.grid.horzLines.color, last.grid.vertLines.color] : null;
  };
  page.call(232, {"#": "005930", "@": "x", "+": history(3)});
  assert.equal(look(), null, "a page as loaded shows its scales as made");
  page.reset();
  assert.deepEqual(look(), Array(3).fill("rgba(0, 0, 0, 0)"));
  page.reset();
  assert.equal(lib.chart.applied.length, 1, "hidden once");
  page.call(232, {"#": "000660", "@": "y", "+": history(2)});
  assert.deepEqual(look(), ["#374151", "#f3f4f6", "#f3f4f6"]);
});

test("test posts go out as given, and a page without a channel or without the library still logs", () => {
  const page = openPage("stock");
  page.window.__test.post("plain text");
  page.window.__test.post({"UI": 5});
  assert.deepEqual(page.posted, ["plain text", {"UI": 5}]);
  assert.deepEqual(page.calls(), [{post: "plain text"}, {post: {"UI": 5}}]);
  const bare = openPage("stock", {library: false, webview: false});
  assert.equal(bare.elements.notice.textContent, "차트 라이브러리를 불러오지 못했습니다");
  bare.window.__test.reportDraw = true;
  bare.call(232, {"#": "005930", "@": "x", "+": history(3)});
  bare.window.__test.post({"UI": []});
  bare.flushFrames();
  assert.deepEqual(bare.calls().map((c) => c.cmd ?? c.post), [232, {"UI": []}]);
  assert.equal(bare.elements.name.textContent, "x");
});

test("the embedded-browser path registers the page, says it is ready and sends its settings", () => {
  const page = openPage("index", {embedded: true});
  assert.deepEqual(page.web2app, [[50, "{}"]]);
  page.registered()(232, JSON.stringify({"#": "KOSPI", "@": "코스피", "+": history(12), UIJISU: ["MA5"]}));
  page.registered()(234, "not json");
  assert.deepEqual(page.calls().map((c) => [c.cmd, c.n]), [[232, 12], [234, 0]]);
  page.elements.toggles.children[3].children[0].click(); // 120일 on
  assert.deepEqual(page.web2app.at(-1), [60, JSON.stringify({UIJISU: ["MA5", "MA120"]})]);
  assert.deepEqual(page.posted, [{UIJISU: ["MA5", "MA120"]}]);
  const plain = openPage("stock");
  assert.deepEqual(plain.web2app, []);
});

test("a new stock's chart holds its recent days, and every day once the view nears the first of them", () => {
  const days = 1250;
  const dayOf = (i) => T0 + i * DAY;
  // held: the first day the series hold after the chart; near: where the view must come to take the rest.
  const cases = [
    {kind: "stock", held: 770, stays: 240, near: 239},
    {kind: "torv", held: 1010, stays: 120, near: 119},
    {kind: "stock", mark: 600, held: 600, stays: 240, near: 239}, // a marked day before the last 480
    {kind: "stock", mark: 1000, held: 770, stays: 240, near: 239}
  ];
  for (const c of cases) {
    const what = JSON.stringify(c);
    const page = openPage(c.kind, {viewEvents: true});
    const highs = {W26H: c.mark ? String(dayOf(c.mark) * 1000) : "0", W52H: "0", W00H: "0"};
    page.call(236, {"#": "A", "+": [[dayOf(100) * 1000, 1, 2, 3], [dayOf(1200) * 1000, 4, 5, 6]]});
    page.call(232, {"#": "A", "@": "a", "+": history(days), ...highs});
    assert.equal(page.candles()[0].time, dayOf(c.held), what);
    assert.equal(page.volume()[0].time, dayOf(c.held), what);
    assert.equal(page.candles().length, days - c.held, what);
    for (const line of page.averages()) assert.equal(line.data[0].time, dayOf(c.held), what);
    assert.deepEqual(page.ext()[0].data.map((p) => p.time), [dayOf(1200)], what); // none before the held days
    page.view(c.stays);
    assert.equal(page.candles().length, days - c.held, what);
    page.view(c.near);
    assert.equal(page.candles().length, days, what);
    assert.equal(page.volume().length, days, what);
    assert.deepEqual(page.averages().map((line) => line.data.length), [1246, 1231, 1191, 1131], what);
    assert.deepEqual(page.ext()[0].data.map((p) => p.time), [dayOf(100), dayOf(1200)], what);
  }
});

test("a chart of the stock it shows holds the days its view needs, and every day for a mark before them", () => {
  const page = openPage("stock", {viewEvents: true});
  const dayOf = (i) => T0 + i * DAY;
  page.call(232, {"#": "A", "@": "a", "+": history(1250)});
  assert.equal(page.candles().length, 480);
  // The same stock again (its data asked for anew) before the view was told: it may be on any day.
  page.call(232, {"#": "A", "@": "a", "+": history(1250)});
  assert.equal(page.candles().length, 1250);
  // The view on the last days: the recent days, as for a new stock.
  page.view(1130);
  page.call(232, {"#": "A", "@": "a", "+": history(1250)});
  assert.equal(page.candles()[0].time, dayOf(770));
  assert.equal(page.candles().length, 480);
  // Dragged back to day 870 (which takes every day): from 240 days before it.
  page.view(100);
  assert.equal(page.candles().length, 1250);
  page.call(232, {"#": "A", "@": "a", "+": history(1250)});
  assert.equal(page.candles()[0].time, dayOf(630));
  assert.equal(page.volume()[0].time, dayOf(630));
  for (const line of page.averages()) assert.equal(line.data[0].time, dayOf(630));
  // Days that lack the view's day: every day.
  page.call(232, {"#": "A", "@": "a", "+": history(1250).filter((c, i) => i !== 870)});
  assert.equal(page.candles().length, 1249);
  page.call(232, {"#": "B", "@": "b", "+": history(1250)});
  assert.equal(page.candles().length, 480);
  page.call(228, {"#": "B", W26H: String((T0 + 300 * DAY) * 1000), W52H: "0", W00H: "0"});
  assert.equal(page.candles().length, 1250);
  assert.deepEqual(page.markers().map((m) => [m.time, m.text]), [[T0 + 300 * DAY, "26주 신고가"]]);
});
