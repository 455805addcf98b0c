/* The day-candle chart of a stock (the chart window and the order screen's small chart) or of an index,
   drawn with TradingView Lightweight Charts (Apache-2.0; its attribution is the page footer and the
   chart's own logo link).

   The program owns the data and pushes it with processApp2Web(cmd, obj):
     232  full chart: "#" code, "@" name, "+" [[T ms, O, H, L, C, V, (M)], ...], "W26H"/"W52H"/"W00H"
          new-high days as text ("0": none), and the page's saved settings under "UI" ("UIJISU" on the
          index page) when the program has them
     234  today's live candle: "#" code, "+" [T ms, O, H, L, C, V, (M)]
     228  new-high days: "#", "W26H", "W52H", "W00H"
     236  extra series: "#", "@", "+" [[T ms, holdings, SPK, SPKAcc], ...] oldest first
     260  figures: "#", "SI" 15 numbers (PER, ROE, 0 x4, market cap in 억, reserve ratio, debt ratio,
          capital, market type, face value, credit ratio, 0 x2); "#" "" means no stock
   The page posts its settings back as {"UI": [...]} ({"UIJISU": [...]}) whenever the user changes them.

   Received text is only ever set as textContent: a stock name is data, never markup. */
(function () {
  "use strict";

  var KIND = document.body.getAttribute("data-kind") || "stock"; // stock | torv | index
  var IS_INDEX = KIND === "index";
  var UI_KEY = IS_INDEX ? "UIJISU" : "UI";
  var UP = "#e22926"; // Korean convention: a rise is red, a fall blue
  var DOWN = "#1261c4";
  var UP_SOFT = "rgba(226, 41, 38, 0.45)";
  var DOWN_SOFT = "rgba(18, 97, 196, 0.45)";
  var DIGITS = IS_INDEX ? 2 : 0;
  var PRICE_FORMAT = {
    type: "custom",
    minMove: IS_INDEX ? 0.01 : 1,
    formatter: function (price) {
      return formatNumber(price, DIGITS);
    }
  };
  var SHOWN_BARS = KIND === "torv" ? 60 : 120;
  // What the library does for a new chart grows with the days its series hold (its data calls, and its
  // first paint builds its items over every bar), while a trader looks at the last months first. The
  // chart of a new stock therefore holds its recent days only, and the same stock's chart again the days
  // its view needs; the older ones join as soon as the view comes within HELD_MARGIN days of the first
  // held day, before the library draws that far back.
  var HELD_DAYS = 4 * SHOWN_BARS;
  var HELD_MARGIN = 2 * SHOWN_BARS;
  var DAY = 86400;

  // The moving averages a trader can switch; their keys are what the saved settings array holds.
  var AVERAGES = [
    {key: "MA5", days: 5, color: "#2f9e44", on: true},
    {key: "MA20", days: 20, color: "#f08c00", on: true},
    {key: "MA60", days: 60, color: "#9c36b5", on: true},
    {key: "MA120", days: 120, color: "#495057", on: true}
  ];

  var calls = window.__calls = window.__calls || [];
  // A chart stays open all day and gets a live candle on every trade: the log keeps the newest entries.
  var CALLS_KEPT = 20000;

  function record(entry) {
    calls.push(entry);
    if (calls.length > CALLS_KEPT) calls.splice(0, calls.length - CALLS_KEPT / 2);
  }

  // ---- messages to the program ----

  function post(message) {
    record({post: message});
    var webview = window.chrome && window.chrome.webview;
    if (webview && typeof webview.postMessage === "function") {
      try {
        webview.postMessage(message);
      } catch (e) {
        // a closed channel: the program is going away
      }
    }
  }

  window.__test = {reportDraw: false, post: post};

  // ---- state ----

  var state = {
    code: null, // the shown stock or index; null before the first full chart
    name: "",
    candles: [], // {time, open, high, low, close, volume}, oldest first, one a day
    highs: {code: null, w26: 0, w52: 0},
    ext: null, // {code, rows: [{time, holdings, spk, acc}]}
    shownOnce: false,
    uiOther: [] // entries of a saved settings array this page does not know; kept and posted back
  };

  // ---- helpers ----

  function el(id) {
    return document.getElementById(id);
  }

  // Text and classes are written only when they change: a write of the same text still costs the
  // page a layout and a repaint of the header on every live candle.
  function setText(node, text) {
    var value = text == null ? "" : String(text);
    if (node && node.textContent !== value) node.textContent = value;
  }

  function setClass(node, name) {
    if (node && node.className !== name) node.className = name;
  }

  function num(value) {
    var n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
    return isFinite(n) ? n : NaN;
  }

  // A day given in Unix milliseconds as the chart's time: that day's midnight in Unix seconds.
  function dayTime(ms) {
    var seconds = Math.floor(ms / 1000);
    return seconds - (((seconds % DAY) + DAY) % DAY);
  }

  // One formatter per number of decimals: making one per call costs more than the live update itself.
  var formatters = {};

  function formatNumber(value, digits) {
    if (!isFinite(value)) return "-";
    var f = formatters[digits];
    if (!f) {
      f = formatters[digits] = new Intl.NumberFormat("ko-KR", {minimumFractionDigits: digits, maximumFractionDigits: digits});
    }
    return f.format(value);
  }

  function formatDay(time) {
    var d = new Date(time * 1000);
    function two(n) {
      return (n < 10 ? "0" : "") + n;
    }
    return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate());
  }

  function toCandle(row) {
    if (!Array.isArray(row) || row.length < 5) return null;
    var t = num(row[0]), o = num(row[1]), h = num(row[2]), l = num(row[3]), c = num(row[4]);
    if (!(t > 0) || !isFinite(o) || !isFinite(h) || !isFinite(l) || !isFinite(c)) return null;
    var v = row.length > 5 ? num(row[5]) : 0;
    return {
      time: dayTime(t),
      open: o,
      high: Math.max(h, o, c),
      low: Math.min(l, o, c),
      close: c,
      volume: v > 0 ? v : 0
    };
  }

  // Oldest first with one entry a day (the later of two for the same day), as the chart requires. The
  // program sends its days in that order already: those are taken as they are, without a sort.
  function byDay(items) {
    var ordered = true;
    for (var k = 1; k < items.length && ordered; k++) ordered = items[k].time > items[k - 1].time;
    if (ordered) return items;
    var indexed = items.map(function (item, i) {
      return {item: item, i: i};
    });
    indexed.sort(function (a, b) {
      return a.item.time - b.item.time || a.i - b.i;
    });
    var out = [];
    indexed.forEach(function (entry) {
      if (out.length && out[out.length - 1].time === entry.item.time) out[out.length - 1] = entry.item;
      else out.push(entry.item);
    });
    return out;
  }

  function candleColor(c) {
    return c.close >= c.open ? UP : DOWN;
  }

  // ---- the chart ----

  var L = window.LightweightCharts;
  var chart = null;
  // The candles and each average as a pair of series (see addPair); the volume as one.
  var candlePair = null;
  var volumeSeries = null;
  var averagePairs = {};
  var markers = null; // the new-high marks, on a series of their own (see applyMarkers)
  var marksSeries = null;
  var extSeries = null;
  // The days the older series of each pair hold: from the first held day (see HELD_DAYS) to the live
  // (last) day, which they leave out.
  var held = 0;
  var split = 0;
  // Whether the series hold every day: once the view came near the first held day, and for a chart given
  // again while the page does not know where its view is.
  var holdAll = true;
  // The first day in the view (its time) as the library last told it; null before it told. A chart given
  // again for the stock it shows holds from HELD_MARGIN days before it, as far back as the view needs.
  var viewDay = null;
  // That day's index in the days of the chart being drawn; undefined when the held days ignore the view.
  var viewAt;
  // The live day as its series show it; a live candle that changes nothing there draws nothing.
  var shownLive = null;

  function showNotice(text) {
    var notice = el("notice");
    setText(notice, text);
    if (notice) notice.classList.toggle("hidden", !text);
  }

  // The library draws a series from items it rebuilds over all of the series' bars whenever one bar
  // changes, so with five years of days a live candle would cost every day of the candles and of each
  // average, however small the change. Each of them is therefore two series that look as one: the
  // older days, which live candles leave alone, and the live day's own series, the only one a live
  // candle updates. An average's live series also holds the day before, so that its line goes on from
  // the older line's last point. The older series keep no last-value label or price line. The volume
  // stays one series: the library lines each bar up with its neighbour in the same series, and a bar
  // apart would move the live day's bar by a pixel.
  function addPair(kind, options, pane) {
    var older = chart.addSeries(kind, Object.assign({}, options, {priceLineVisible: false, lastValueVisible: false, title: ""}), pane);
    return {older: older, live: chart.addSeries(kind, options, pane)};
  }

  var SCALE_TEXT = "#374151";
  var GRID_LINES = "#f3f4f6";
  var scalesShown = true;

  // An emptied chart keeps the last range its scales had: their labels and grid lines would show the
  // last stock's prices until the next chart comes. They stay invisible until then.
  function showScales(on) {
    if (!chart || scalesShown === on) return;
    scalesShown = on;
    var none = "rgba(0, 0, 0, 0)";
    chart.applyOptions({
      layout: {textColor: on ? SCALE_TEXT : none},
      grid: {vertLines: {color: on ? GRID_LINES : none}, horzLines: {color: on ? GRID_LINES : none}}
    });
  }

  function makeChart() {
    if (!L || typeof L.createChart !== "function") {
      showNotice("차트 라이브러리를 불러오지 못했습니다");
      return;
    }
    chart = L.createChart(el("chart"), {
      autoSize: true,
      layout: {
        background: {type: L.ColorType.Solid, color: "#ffffff"},
        textColor: SCALE_TEXT,
        fontSize: 11,
        fontFamily: "'Noto Sans CJK KR', 'Noto Sans KR', 'Malgun Gothic', sans-serif",
        attributionLogo: true,
        panes: {separatorColor: "#d1d5db", separatorHoverColor: "rgba(0, 0, 0, 0.08)", enableResize: true}
      },
      grid: {vertLines: {color: GRID_LINES}, horzLines: {color: GRID_LINES}},
      crosshair: {mode: L.CrosshairMode.Normal},
      rightPriceScale: {borderColor: "#e5e7eb"},
      timeScale: {borderColor: "#e5e7eb", rightOffset: 3, barSpacing: KIND === "torv" ? 5 : 7},
      localization: {locale: "ko-KR", dateFormat: "yyyy-MM-dd"}
    });
    candlePair = addPair(L.CandlestickSeries, {
      upColor: UP,
      downColor: DOWN,
      borderUpColor: UP,
      borderDownColor: DOWN,
      wickUpColor: UP,
      wickDownColor: DOWN,
      priceFormat: PRICE_FORMAT
    }, 0);
    AVERAGES.forEach(function (a) {
      averagePairs[a.key] = addPair(L.LineSeries, {
        color: a.color,
        lineWidth: 1,
        priceFormat: PRICE_FORMAT,
        priceLineVisible: false,
        lastValueVisible: false,
        crosshairMarkerVisible: false,
        visible: a.on
      }, 0);
    });
    var none = "rgba(0, 0, 0, 0)";
    marksSeries = chart.addSeries(L.CandlestickSeries, {
      upColor: none,
      downColor: none,
      borderVisible: false,
      wickVisible: false,
      priceFormat: PRICE_FORMAT,
      priceLineVisible: false,
      lastValueVisible: false,
      title: ""
    }, 0);
    volumeSeries = chart.addSeries(L.HistogramSeries, {
      priceFormat: {type: "volume"},
      priceLineVisible: false,
      title: "거래량"
    }, 1);
    markers = L.createSeriesMarkers(marksSeries, []);
    var panes = chart.panes();
    panes[0].setStretchFactor(4);
    panes[1].setStretchFactor(1);
    var timeScale = chart.timeScale();
    if (typeof timeScale.subscribeVisibleLogicalRangeChange === "function") {
      timeScale.subscribeVisibleLogicalRangeChange(function (range) {
        var n = state.candles.length;
        if (range && n) viewDay = state.candles[Math.min(n - 1, held + Math.max(0, Math.floor(range.from)))].time;
        if (held > 0 && range && range.from < HELD_MARGIN) holdEveryDay();
      });
    } else {
      HELD_DAYS = Infinity; // a library that cannot say where the view is gets every day at once
    }
    chart.subscribeCrosshairMove(function (param) {
      hoverTime = param && param.time !== undefined ? param.time : null;
      showLegend(hoverTime);
    });
  }

  // The average's points of the days from index `from` to `to` (not included), of those that have enough
  // days before them. The sum runs from the first day whatever the range, so that every point is the
  // same number a chart of every day gives that day; only the range's points are made.
  function averagePoints(days, from, to) {
    var candles = state.candles;
    var out = [];
    var sum = 0;
    for (var i = 0; i < to; i++) {
      sum += candles[i].close;
      if (i >= days) sum -= candles[i - days].close;
      if (i >= from && i >= days - 1) out.push({time: candles[i].time, value: sum / days});
    }
    return out;
  }

  // The average of the closes of the given number of days up to day index `end`; null before enough days.
  function averageAt(end, days) {
    if (end < days - 1 || end >= state.candles.length) return null;
    var sum = 0;
    for (var i = end - days + 1; i <= end; i++) sum += state.candles[i].close;
    return {time: state.candles[end].time, value: sum / days};
  }

  function volumeBar(c) {
    return {time: c.time, value: c.volume, color: c.close >= c.open ? UP_SOFT : DOWN_SOFT};
  }

  function bar(c) {
    return {time: c.time, open: c.open, high: c.high, low: c.low, close: c.close};
  }

  // The held days to the chart: the older series take them all but the last, the live series the last
  // (the marks go on their own series, see applyMarkers, which follows). Only the points the series take
  // are made: the library copies each into its own rows, so every other object is garbage at once.
  function setAllData() {
    var candles = state.candles;
    var n = candles.length;
    split = Math.max(0, n - 1);
    held = heldFrom();
    var bars = [];
    var volumes = [];
    for (var i = held; i < n; i++) {
      if (i < split) bars.push(bar(candles[i]));
      volumes.push(volumeBar(candles[i]));
    }
    candlePair.older.setData(bars);
    candlePair.live.setData(n ? [bar(candles[n - 1])] : []);
    volumeSeries.setData(volumes);
    AVERAGES.forEach(function (a) {
      averagePairs[a.key].older.setData(averagePoints(a.days, held, split));
      averagePairs[a.key].live.setData(averagePoints(a.days, split - 1, n));
    });
    shownLive = n ? candles[n - 1] : null;
  }

  // The first day the series hold: the last HELD_DAYS days, the view's days from HELD_MARGIN days before
  // its first (see viewAt) and every marked day, or every day.
  function heldFrom() {
    var n = state.candles.length;
    if (holdAll || n <= HELD_DAYS) return 0;
    var from = n - HELD_DAYS;
    if (viewAt !== undefined) from = Math.max(0, Math.min(from, viewAt - HELD_MARGIN));
    [state.highs.w26, state.highs.w52].forEach(function (day) {
      var i = state.highs.code === state.code ? candleIndex[day] : undefined;
      if (i !== undefined && i < from) from = i;
    });
    return from;
  }

  // The view came near the first held day (or a mark before it came): the series take every day. The
  // view stays on its days: the library keeps it where it was from the last day.
  function holdEveryDay() {
    holdAll = true;
    setAllData();
    applyMarkers();
    drawExt();
  }

  // The live day's series after live candles. Days that came since move to the older series (once a
  // day); otherwise only what changed is updated: the candle and the averages with its prices, the
  // volume bar with its volume or its colour.
  function drawLiveDay() {
    var n = state.candles.length;
    if (!n) return;
    var c = state.candles[n - 1];
    if (n - 1 > split) {
      for (var i = split; i < n; i++) {
        var day = state.candles[i];
        if (i < n - 1) candlePair.older.update(bar(day));
        volumeSeries.update(volumeBar(day));
        AVERAGES.forEach(function (a) {
          var point = averageAt(i, a.days);
          if (point && i < n - 1) averagePairs[a.key].older.update(point);
        });
      }
      split = n - 1;
      candlePair.live.setData([bar(c)]);
      applyMarkers();
      AVERAGES.forEach(function (a) {
        averagePairs[a.key].live.setData([averageAt(n - 2, a.days), averageAt(n - 1, a.days)].filter(Boolean));
      });
    } else {
      var was = shownLive && shownLive.time === c.time ? shownLive : null;
      if (!was || was.open !== c.open || was.high !== c.high || was.low !== c.low || was.close !== c.close) {
        candlePair.live.update(bar(c));
        if (marked(c.time)) marksSeries.update(bar(c));
      }
      if (!was || was.close !== c.close) {
        AVERAGES.forEach(function (a) {
          var point = averageAt(n - 1, a.days);
          if (point) averagePairs[a.key].live.update(point);
        });
      }
      if (!was || was.volume !== c.volume || (was.close >= was.open) !== (c.close >= c.open)) {
        volumeSeries.update(volumeBar(c));
      }
    }
    shownLive = c;
  }

  // For the tests on the real library: where the view is, as day indexes of the page's days, and the
  // number of days the series hold; and the view moved back by a number of days, as a drag moves it.
  window.__test.view = function () {
    var range = chart.timeScale().getVisibleRange();
    return {
      first: range ? candleIndex[range.from] : null,
      last: range ? candleIndex[range.to] : null,
      held: volumeSeries.data().length
    };
  };
  window.__test.scrollBack = function (days) {
    var timeScale = chart.timeScale();
    timeScale.scrollToPosition(timeScale.scrollPosition() - days, false);
  };

  // For the tests on the real library: what the chart's series hold, each pair as the one series it
  // shows (of two points of one day, the live series'), beside what a full chart of the days they hold
  // gives them; each point as [time, open, high, low, close, value, colour], what it has of them.
  window.__test.shown = function () {
    var FIELDS = ["time", "open", "high", "low", "close", "value", "color"];
    function row(p) {
      return FIELDS.filter(function (f) {
        return p[f] !== undefined;
      }).map(function (f) {
        return p[f];
      });
    }
    function asOne(pair) {
      var byTime = {};
      pair.older.data().concat(pair.live.data()).forEach(function (p) {
        byTime[p.time] = p;
      });
      return Object.keys(byTime).map(Number).sort(function (a, b) {
        return a - b;
      }).map(function (t) {
        return row(byTime[t]);
      });
    }
    var first = held > 0 ? state.candles[held].time : -Infinity;
    function isHeld(p) {
      return p.time >= first;
    }
    var chartHolds = {candles: asOne(candlePair), volume: volumeSeries.data().map(row)};
    var fullGives = {
      candles: state.candles.map(bar).filter(isHeld).map(row),
      volume: state.candles.map(volumeBar).filter(isHeld).map(row)
    };
    AVERAGES.forEach(function (a) {
      chartHolds[a.key] = asOne(averagePairs[a.key]);
      fullGives[a.key] = averagePoints(a.days, 0, state.candles.length).filter(isHeld).map(row);
    });
    return {chart: chartHolds, full: fullGives};
  };

  // ---- new-high marks ----

  function highDay(text) {
    var ms = num(text);
    return ms > 0 ? dayTime(ms) : 0;
  }

  function takeHighs(code, obj) {
    state.highs = {code: code, w26: highDay(obj.W26H), w52: highDay(obj.W52H)};
  }

  // The marks go on a series of their own, drawn after the candles and the averages, that holds the
  // marked days' candles unseen (the marks stand above their highs). The library draws a series' marks
  // after its last-price line, so marks on the older series would go under the live series' line; and
  // whenever the data of a series with marks changes, the library lays the whole chart out again and
  // draws it twice, a frame apart: on the live series every trade would cost that. Only a mark on the
  // live day follows its trades.
  function applyMarkers() {
    if (!markers) return;
    var list = [];
    var h = state.highs;
    if (h.code === state.code && state.candles.length) {
      // The days of the candles are the keys of candleIndex.
      var w26 = h.w26 && candleIndex[h.w26] !== undefined ? h.w26 : 0;
      var w52 = h.w52 && candleIndex[h.w52] !== undefined ? h.w52 : 0;
      if (w26 && w26 === w52) {
        list.push({time: w26, position: "aboveBar", color: "#c92a2a", shape: "arrowDown", text: "26·52주 신고가"});
      } else {
        if (w26) list.push({time: w26, position: "aboveBar", color: "#e8590c", shape: "arrowDown", text: "26주 신고가"});
        if (w52) list.push({time: w52, position: "aboveBar", color: "#c92a2a", shape: "arrowDown", text: "52주 신고가"});
        list.sort(function (a, b) {
          return a.time - b.time;
        });
      }
    }
    if (list.some(function (m) {
      return candleIndex[m.time] < held;
    })) {
      holdEveryDay();
      return;
    }
    var bars = [];
    list.forEach(function (m) {
      if (!(bars.length && bars[bars.length - 1].time === m.time)) bars.push(bar(state.candles[candleIndex[m.time]]));
    });
    marksSeries.setData(bars);
    markers.setMarkers(list);
  }

  // Whether a new-high mark stands on the given day.
  function marked(time) {
    var h = state.highs;
    return h.code === state.code && (h.w26 === time || h.w52 === time);
  }

  // ---- header, legend and settings ----

  function updateHeader() {
    setText(el("name"), state.name);
    setText(el("code"), state.code || "");
    var n = state.candles.length;
    var price = el("price");
    var change = el("change");
    if (!n) {
      setText(price, "");
      setText(change, "");
      return;
    }
    var last = state.candles[n - 1];
    var base = n > 1 ? state.candles[n - 2].close : last.open;
    var diff = last.close - base;
    var cls = diff > 0 ? "up" : diff < 0 ? "down" : "flat";
    setText(price, formatNumber(last.close, DIGITS));
    var rate = base ? (diff / base) * 100 : 0;
    setText(change, (diff > 0 ? "▲ " : diff < 0 ? "▼ " : "") + formatNumber(Math.abs(diff), DIGITS) + " (" +
      (rate > 0 ? "+" : "") + formatNumber(rate, 2) + "%)");
    setClass(price, "price " + cls);
    setClass(change, "change " + cls);
  }

  var candleIndex = {};
  var hoverTime = null; // the day under the crosshair; null when it is off the chart

  function reindex() {
    candleIndex = {};
    state.candles.forEach(function (c, i) {
      candleIndex[c.time] = i;
    });
  }

  // The legend's parts as shown: [text, colour] each, in order.
  var legendShown = [];

  // The day under the crosshair (or the last day) over the chart: prices, volume and the shown averages.
  // Only the parts whose text or colour changed are written; the parts are made again only when their
  // number changes.
  function showLegend(time) {
    var legend = el("legend");
    if (!legend) return;
    var i = time === null || candleIndex[time] === undefined ? state.candles.length - 1 : candleIndex[time];
    var c = i === undefined ? null : state.candles[i];
    var parts = [];
    if (c) {
      var tone = c.close >= c.open ? UP : DOWN;
      parts.push([formatDay(c.time), ""]);
      parts.push(["시 " + formatNumber(c.open, DIGITS), tone]);
      parts.push(["고 " + formatNumber(c.high, DIGITS), tone]);
      parts.push(["저 " + formatNumber(c.low, DIGITS), tone]);
      parts.push(["종 " + formatNumber(c.close, DIGITS), tone]);
      parts.push(["거래량 " + formatNumber(c.volume, 0), ""]);
      AVERAGES.forEach(function (a) {
        var point = a.on ? averageAt(i, a.days) : null;
        if (point) parts.push([a.days + "일 " + formatNumber(point.value, DIGITS), a.color]);
      });
    }
    if (parts.length !== legendShown.length) {
      legend.textContent = "";
      legendShown = [];
      parts.forEach(function () {
        legend.appendChild(document.createElement("span"));
        legendShown.push(["", ""]);
      });
    }
    parts.forEach(function (part, k) {
      var span = legend.children[k];
      if (legendShown[k][0] !== part[0]) span.textContent = part[0];
      if (legendShown[k][1] !== part[1]) span.style.color = part[1];
      legendShown[k] = part;
    });
  }


  function settingsArray() {
    var on = AVERAGES.filter(function (a) {
      return a.on;
    }).map(function (a) {
      return a.key;
    });
    return state.uiOther.concat(on.length ? on : [NO_AVERAGES]);
  }

  function postSettings() {
    var message = {};
    message[UI_KEY] = settingsArray();
    post(message);
    if (typeof window.web2app === "function") {
      try {
        window.web2app(60, JSON.stringify(message));
      } catch (e) {
        // the embedded browser is going away
      }
    }
  }

  // Restores the switches from a saved settings array; anything else leaves them as they are.
  // A program that has never been sent settings hands back an empty array: that keeps the defaults.
  // A user who switches every average off is saved with NO_AVERAGES, so the choice survives.
  var NO_AVERAGES = "MA-";

  function applySettings(ui) {
    if (!Array.isArray(ui) || ui.length === 0) return;
    var known = {};
    AVERAGES.forEach(function (a) {
      known[a.key] = a;
      a.on = false;
    });
    state.uiOther = [];
    ui.forEach(function (entry) {
      if (typeof entry === "string" && known[entry]) known[entry].on = true;
      else if (entry !== NO_AVERAGES) state.uiOther.push(entry);
    });
    syncToggles();
  }

  function syncToggles() {
    AVERAGES.forEach(function (a) {
      var box = el("toggle-" + a.key);
      if (box) box.checked = a.on;
      var pair = averagePairs[a.key];
      if (pair) {
        pair.older.applyOptions({visible: a.on});
        pair.live.applyOptions({visible: a.on});
      }
    });
  }

  function makeToggles() {
    var holder = el("toggles");
    if (!holder) return;
    AVERAGES.forEach(function (a) {
      var label = document.createElement("label");
      label.style.color = a.color;
      label.title = a.days + "일 이동평균선";
      var box = document.createElement("input");
      box.type = "checkbox";
      box.id = "toggle-" + a.key;
      box.checked = a.on;
      box.addEventListener("change", function () {
        a.on = box.checked;
        syncToggles();
        showLegend(hoverTime);
        postSettings();
      });
      label.appendChild(box);
      label.appendChild(document.createTextNode(a.days + "일"));
      holder.appendChild(label);
    });
  }

  // ---- the commands ----

  function fullChart(obj) {
    if (!obj || typeof obj !== "object" || Array.isArray(obj)) return false;
    var code = obj["#"] == null ? "" : String(obj["#"]);
    var changed = code !== state.code;
    state.code = code;
    state.name = obj["@"] == null ? "" : String(obj["@"]);
    applySettings(obj[UI_KEY]);
    var rows = Array.isArray(obj["+"]) ? obj["+"] : [];
    state.candles = byDay(rows.map(toCandle).filter(Boolean));
    live = null; // the candles waiting to be drawn are replaced with the rest
    reindex();
    if ("W26H" in obj || "W52H" in obj) takeHighs(code, obj);
    else if (state.highs.code !== code) state.highs = {code: code, w26: 0, w52: 0};
    updateHeader();
    showLegend(hoverTime);
    document.title = (state.name ? state.name + " - " : "") + (IS_INDEX ? "지수 차트" : "차트");
    if (!chart) return false;
    showScales(true);
    var fresh = changed || !state.shownOnce;
    // Where the view is stays where it is (the library keeps it from the last day), so the days before it
    // are held as far back as it needs; a view on a day the new days lack, or not told, gets every day.
    viewAt = fresh || viewDay === null ? undefined : candleIndex[viewDay];
    holdAll = !fresh && viewAt === undefined;
    if (fresh) viewDay = null; // the last stock's view; the library tells the new one
    setAllData();
    applyMarkers();
    drawExt();
    showNotice(state.candles.length ? "" : "차트 데이터가 없습니다");
    if (fresh) {
      state.shownOnce = true;
      var n = state.candles.length - held;
      if (n > SHOWN_BARS) chart.timeScale().setVisibleLogicalRange({from: n - SHOWN_BARS, to: n + 2});
      else chart.timeScale().fitContent();
    }
    return true;
  }

  // A live candle comes with every trade, often many in one screen frame. Its data is taken at once;
  // the chart follows in the next animation frame, once for all the candles of that frame. A hidden
  // page gets no animation frames: it draws nothing until it shows again, and then once with the latest
  // candles. A candle the same as the shown one (the program sends today's candle again with its quote)
  // changes nothing and asks for no frame.
  var live = null; // {reports: the calls' start times to report as drawn}
  // The library paints the chart in the frame after the one its data changed in. The header, the legend
  // and the figures that come with the candle (260) are written in that frame too: each frame with a
  // change is one more picture of the whole page for the engine and the program to hand on, and one a
  // trade is enough. texts: whether that frame is asked for; heldInfo: the figures it writes.
  var texts = false;
  var heldInfo = null;

  function sameCandle(a, b) {
    return a.time === b.time && a.open === b.open && a.high === b.high && a.low === b.low && a.close === b.close &&
      a.volume === b.volume;
  }

  function liveCandle(obj) {
    if (!obj || typeof obj !== "object" || state.code === null || String(obj["#"]) !== state.code) return false;
    var c = toCandle(obj["+"]);
    var n = state.candles.length;
    if (!c || (n && c.time < state.candles[n - 1].time)) return false;
    if (n && sameCandle(c, state.candles[n - 1])) return !!chart;
    if (!n || c.time > state.candles[n - 1].time) state.candles.push(c);
    else state.candles[n - 1] = c;
    candleIndex[c.time] = state.candles.length - 1;
    if (!live) {
      live = {reports: []};
      window.requestAnimationFrame(drawLive);
    }
    return !!chart;
  }

  function drawLive() {
    var changed = live;
    live = null;
    if (!changed) {
      // A full chart came meanwhile and drew everything.
      showHeldInfo();
      return;
    }
    if (!chart) {
      showTexts();
      return;
    }
    drawLiveDay();
    if (!texts) {
      texts = true;
      window.requestAnimationFrame(function () {
        if (texts) showTexts();
      });
    }
    // The chart paints in the frame after this one, which its updates here asked for.
    changed.reports.forEach(function (started) {
      drawnReport(234, started);
    });
  }

  function showTexts() {
    texts = false;
    updateHeader();
    showLegend(hoverTime);
    if (chart) showNotice("");
    showHeldInfo();
  }

  function showHeldInfo() {
    var obj = heldInfo;
    heldInfo = null;
    if (obj) showInfo(obj);
  }

  function newHighs(obj) {
    if (!obj || typeof obj !== "object") return;
    var was = state.highs;
    takeHighs(obj["#"] == null ? "" : String(obj["#"]), obj);
    var h = state.highs;
    // The program sends the highs again right after every full chart, which had them: marking the same
    // days again would cost the chart one more paint, often a frame after the chart's own.
    if (h.code === was.code && h.w26 === was.w26 && h.w52 === was.w52) return;
    applyMarkers();
  }

  function extChart(obj) {
    if (!obj || typeof obj !== "object") return;
    var rows = Array.isArray(obj["+"]) ? obj["+"] : [];
    var values = rows.map(function (row) {
      if (!Array.isArray(row) || row.length < 4) return null;
      var t = num(row[0]);
      if (!(t > 0)) return null;
      return {time: dayTime(t), holdings: num(row[1]) || 0, spk: num(row[2]) || 0, acc: num(row[3]) || 0};
    }).filter(Boolean);
    state.ext = {code: obj["#"] == null ? "" : String(obj["#"]), rows: byDay(values)};
    drawExt();
  }

  function removeExt() {
    if (!extSeries) return;
    Object.keys(extSeries).forEach(function (k) {
      chart.removeSeries(extSeries[k]);
    });
    extSeries = null;
  }

  // The lower pane of the extra series: net buying as bars, its running total and the holdings as lines.
  function drawExt() {
    if (!chart) return;
    var ext = state.ext;
    if (!ext || ext.code !== state.code || !ext.rows.length) {
      removeExt();
      return;
    }
    if (!extSeries) {
      extSeries = {
        spk: chart.addSeries(L.HistogramSeries, {
          priceFormat: {type: "volume"},
          priceLineVisible: false,
          title: IS_INDEX ? "기관" : "수급"
        }, 2)
      };
      if (!IS_INDEX) {
        extSeries.acc = chart.addSeries(L.LineSeries, {
          color: "#f08c00",
          lineWidth: 1,
          priceScaleId: "acc",
          priceFormat: {type: "volume"},
          priceLineVisible: false,
          crosshairMarkerVisible: false,
          title: "누적"
        }, 2);
        extSeries.holdings = chart.addSeries(L.LineSeries, {
          color: "#7048e8",
          lineWidth: 1,
          priceScaleId: "holdings",
          priceFormat: {type: "volume"},
          priceLineVisible: false,
          crosshairMarkerVisible: false,
          title: "보유"
        }, 2);
      }
      var panes = chart.panes();
      if (panes[2]) panes[2].setStretchFactor(1.3);
    }
    // Rows of days before the first held day would put those days on the time axis beside it.
    var first = held > 0 ? state.candles[held].time : -Infinity;
    var rows = ext.rows.filter(function (r) {
      return r.time >= first;
    });
    extSeries.spk.setData(rows.map(function (r) {
      return {time: r.time, value: r.spk, color: r.spk >= 0 ? UP_SOFT : DOWN_SOFT};
    }));
    if (extSeries.acc) {
      extSeries.acc.setData(rows.map(function (r) {
        return {time: r.time, value: r.acc};
      }));
    }
    if (extSeries.holdings) {
      extSeries.holdings.setData(rows.map(function (r) {
        return {time: r.time, value: r.holdings};
      }));
    }
  }

  var MARKETS = ["-", "코스피", "코스닥"];
  function percent(v) {
    return formatNumber(v, 2) + "%";
  }
  // An amount in 억 as the window's header writes it: four digits a unit from 억 up, empty units left
  // out (428조6,304억).
  var KOR_UNITS = ["억", "조", "경"];
  function korUnits(v) {
    var rest = Math.floor(Math.abs(v));
    var text = "";
    for (var i = 0; rest > 0; i++) {
      var last = i === KOR_UNITS.length - 1;
      var group = last ? rest : rest % 10000;
      if (group > 0) text = formatNumber(group, 0) + KOR_UNITS[i] + text;
      rest = last ? 0 : Math.floor(rest / 10000);
    }
    return text ? (v < 0 ? "-" : "") + text : "0억";
  }
  var FIGURES = [
    {label: "종목코드", show: function (si, code) {
      return code;
    }},
    {label: "시장", at: 10, show: function (v) {
      return MARKETS[v] || "-";
    }},
    {label: "시가총액", at: 6, small: true, show: korUnits},
    {label: "자본금", at: 9, show: function (v) {
      return formatNumber(v, 0) + "억";
    }},
    {label: "액면가", at: 11, small: true, show: function (v) {
      return formatNumber(v, 0) + "원";
    }},
    {label: "PER", at: 0, small: true, show: function (v) {
      return formatNumber(v, 2) + "배";
    }},
    {label: "ROE", at: 1, small: true, show: percent},
    {label: "유보율", at: 7, small: true, show: percent},
    {label: "부채비율", at: 8, small: true, show: percent},
    {label: "신용비율", at: 12, show: percent}
  ];
  // The order screen's small chart shows the figures a trader checks before an order, in two rows.
  if (KIND === "torv") {
    FIGURES = FIGURES.filter(function (f) {
      return f.small;
    });
  }

  // The figures' value cells, made once; a new block of figures writes only the values that changed.
  var figureValues = null;

  // The figures of a trade go with its candle's frame (see texts); others at once.
  function info(obj) {
    if (live || texts) {
      heldInfo = obj;
      return;
    }
    heldInfo = null;
    showInfo(obj);
  }

  function showInfo(obj) {
    var block = el("info");
    if (!block || !obj || typeof obj !== "object") return;
    var code = obj["#"] == null ? "" : String(obj["#"]);
    var si = Array.isArray(obj.SI) ? obj.SI.map(num) : [];
    var empty = code === "";
    if (!figureValues) {
      figureValues = FIGURES.map(function (f) {
        var cell = document.createElement("div");
        var label = document.createElement("span");
        label.className = "label";
        label.textContent = f.label;
        var value = document.createElement("span");
        value.className = "value";
        cell.appendChild(label);
        cell.appendChild(value);
        block.appendChild(cell);
        return value;
      });
    }
    block.classList.toggle("empty", empty);
    FIGURES.forEach(function (f, k) {
      var v = f.at === undefined ? NaN : si[f.at];
      setText(figureValues[k], empty ? "-" : f.at === undefined ? f.show(si, code) : isFinite(v) ? f.show(v) : "-");
    });
  }


  function reportsDraws() {
    return !!window.__test && window.__test.reportDraw === true;
  }

  // Counts the resets: a report asked for before one belongs to the last window and is never sent to
  // the next (a hidden page runs its frames only once it shows again, for the next window).
  var resets = 0;

  function drawnReport(cmd, started) {
    if (!reportsDraws()) return;
    var asked = resets;
    // The chart paints in the animation frame its data change asked for (a live candle's drawing is
    // asked for before this), ahead of this one. A full chart's report says what that frame showed: the
    // chart's name and its panes (the extra series' pane among them when it came with the chart).
    window.requestAnimationFrame(function () {
      if (asked !== resets) return;
      var report = {drawn: cmd, ms: Math.round((performance.now() - started) * 100) / 100};
      if (cmd === 232 && chart) {
        report.name = state.name;
        report.panes = chart.panes().length;
      }
      post(report);
    });
  }

  window.processApp2Web = function (cmd, obj) {
    var started = performance.now();
    if (typeof obj === "string") {
      try {
        obj = JSON.parse(obj);
      } catch (e) {
        obj = null;
      }
    }
    var rows = obj && obj["+"];
    var n = !Array.isArray(rows) || !rows.length ? 0 : Array.isArray(rows[0]) ? rows.length : 1;
    record({cmd: cmd, t: started, n: n});
    try {
      var drawn = false;
      switch (Number(cmd)) {
        case 232:
          drawn = fullChart(obj);
          break;
        case 234:
          drawn = liveCandle(obj);
          break;
        case 228:
          newHighs(obj);
          break;
        case 236:
          extChart(obj);
          break;
        case 260:
          info(obj);
          break;
        default:
          break;
      }
      // A live candle is reported once the frame that draws it has asked for its paint (one that
      // changed nothing, after the next frame).
      // Only a page asked for reports keeps them: a hidden page gets no frame to send them in.
      if (drawn && Number(cmd) === 234 && live) {
        if (reportsDraws()) live.reports.push(started);
      } else if (drawn) drawnReport(Number(cmd), started);
    } catch (e) {
      if (window.console) window.console.error("processApp2Web(" + cmd + ")", e);
    }
  };

  // ---- a page kept for the next window ----

  // Back to the state the page loads in, for a window that takes this page instead of loading it again:
  // nothing the last window showed or chose stays. Its chart is kept, emptied.
  var TITLE_AT_LOAD = document.title;
  var NOTICE_AT_LOAD = el("notice") ? el("notice").textContent : "";
  AVERAGES.forEach(function (a) {
    a.onAtLoad = a.on;
  });

  function resetPage() {
    resets += 1;
    state.code = null;
    state.name = "";
    state.candles = [];
    state.highs = {code: null, w26: 0, w52: 0};
    state.ext = null;
    state.shownOnce = false;
    state.uiOther = [];
    live = null;
    texts = false;
    heldInfo = null;
    hoverTime = null;
    viewDay = null;
    viewAt = undefined;
    reindex();
    AVERAGES.forEach(function (a) {
      a.on = a.onAtLoad;
    });
    if (chart) {
      removeExt();
      setAllData(); // no candles: every series empty
      showScales(false);
      applyMarkers();
      chart.clearCrosshairPosition();
    }
    syncToggles();
    updateHeader();
    showLegend(null);
    showInfo({"#": "", SI: []});
    showNotice(chart ? NOTICE_AT_LOAD : "차트를 만들지 못했습니다");
    document.title = TITLE_AT_LOAD;
    calls.length = 0;
    window.__test.reportDraw = false;
    return true;
  }

  // ---- start ----

  makeToggles();
  showInfo({"#": "", SI: []});
  try {
    makeChart();
  } catch (e) {
    chart = null;
    showNotice("차트를 만들지 못했습니다");
    if (window.console) window.console.error(e);
  }

  if (window.chrome && window.chrome.webview && typeof window.chrome.webview.setReset === "function")
    window.chrome.webview.setReset(resetPage);

  // The embedded-browser path: the host offers register() and web2app() before any page script runs.
  if (typeof window.register === "function") {
    try {
      window.register(function (cmd, text) {
        var obj = null;
        try {
          obj = JSON.parse(text);
        } catch (e) {
          obj = null;
        }
        window.processApp2Web(cmd, obj);
      });
      if (typeof window.web2app === "function") window.web2app(50, "{}");
    } catch (e) {
      if (window.console) window.console.error(e);
    }
  }
})();
