/* The index minute charts, drawn with TradingView Lightweight Charts (Apache-2.0; its attribution is the
   page footer and the chart's own logo link).

   IndexMChart.html: two line charts, KOSPI above KOSDAQ. The program hands each market's whole list of
   1-minute values with loadItems(market, [["HHMM", value], ...]) (0 KOSPI, 1 KOSDAQ); [] clears it.
   IndexSPMChart.html?mt=0|1: the investor chart of one market. loadItems(series, [["HHMM", amount], ...])
   with series 0 foreigners, 1 institutions, 2 individuals (amounts on the left scale) and 3 the market's
   index (["HHMM", value], right scale); [] clears a series.

   Every call is recorded in window.__calls as {fn: "loadItems", series, n: <points>, t}. Names are only
   ever set as text. */
(function () {
  "use strict";

  var KIND = document.body.getAttribute("data-kind") || "minute"; // minute | investor
  var L = window.LightweightCharts;
  var calls = window.__calls = window.__calls || [];
  var CALLS_KEPT = 20000;
  var BASE = Date.UTC(2000, 0, 3) / 1000; // any fixed day: only the time of day is shown
  var FONT = "'Noto Sans CJK KR', 'Noto Sans KR', 'Malgun Gothic', sans-serif";

  function record(entry) {
    calls.push(entry);
    if (calls.length > CALLS_KEPT) calls.splice(0, calls.length - CALLS_KEPT / 2);
  }

  function el(id) {
    return document.getElementById(id);
  }

  function setText(node, text) {
    if (node) node.textContent = text == null ? "" : String(text);
  }

  function marketOfPage() {
    var m = /[?&]mt=(\d)/.exec(String((window.location && window.location.search) || ""));
    return m && m[1] === "1" ? 1 : 0;
  }

  var MARKETS = ["코스피", "코스닥"];
  var SERIES = KIND === "investor"
    ? [{name: "외국인", color: "#e8590c", scale: "left"}, {name: "기관", color: "#1971c2", scale: "left"},
       {name: "개인", color: "#2f9e44", scale: "left"}, {name: "지수", color: "#495057", scale: "right"}]
    : [{name: "코스피", color: "#e22926", scale: "right"}, {name: "코스닥", color: "#1261c4", scale: "right"}];

  // "0930", "09:30" or "093000": seconds on the fixed day; NaN for anything else.
  function timeOf(text) {
    var digits = String(text == null ? "" : text).replace(/:/g, "");
    if (!/^\d{3,6}$/.test(digits)) return NaN;
    if (digits.length === 3 || digits.length === 5) digits = "0" + digits;
    var h = Number(digits.slice(0, 2));
    var m = Number(digits.slice(2, 4));
    if (h > 23 || m > 59) return NaN;
    return BASE + h * 3600 + m * 60;
  }

  function clock(seconds) {
    var d = new Date(seconds * 1000);
    var two = function (n) { return (n < 10 ? "0" : "") + n; };
    return two(d.getUTCHours()) + ":" + two(d.getUTCMinutes());
  }

  // Points in time order, one per minute (the later one wins), malformed ones left out.
  function points(items) {
    var byTime = {};
    (Array.isArray(items) ? items : []).forEach(function (row) {
      if (!Array.isArray(row) || row.length < 2) return;
      var t = timeOf(row[0]);
      var v = Number(row[1]);
      if (!isFinite(t) || typeof row[1] === "boolean" || row[1] === null || !isFinite(v)) return;
      byTime[t] = v;
    });
    return Object.keys(byTime).map(Number).sort(function (a, b) { return a - b; })
      .map(function (t) { return {time: t, value: byTime[t]}; });
  }

  function options() {
    return {
      autoSize: true,
      layout: {background: {type: L.ColorType.Solid, color: "#ffffff"}, textColor: "#374151", fontSize: 11,
        fontFamily: FONT, attributionLogo: true},
      grid: {vertLines: {color: "#f3f4f6"}, horzLines: {color: "#f3f4f6"}},
      leftPriceScale: {visible: KIND === "investor", borderColor: "#e5e7eb"},
      rightPriceScale: {borderColor: "#e5e7eb"},
      timeScale: {borderColor: "#e5e7eb", timeVisible: true, secondsVisible: false,
        tickMarkFormatter: function (t) { return clock(t); }},
      localization: {locale: "ko-KR", timeFormatter: function (t) { return clock(t); }}
    };
  }

  var charts = [];
  var series = [];
  var last = [];

  function build() {
    if (KIND === "investor") setText(el("title"), MARKETS[marketOfPage()] + " 투자자별 순매수");
    if (!L || typeof L.createChart !== "function") {
      setText(el("notice"), "차트 라이브러리를 불러오지 못했습니다");
      return;
    }
    if (KIND === "investor") {
      var chart = L.createChart(el("chart0"), options());
      charts.push(chart);
      SERIES.forEach(function (s) {
        series.push(chart.addSeries(L.LineSeries, {color: s.color, lineWidth: s.scale === "right" ? 1 : 2,
          priceScaleId: s.scale, title: s.name, priceLineVisible: false,
          priceFormat: {type: "price", precision: s.scale === "right" ? 2 : 0, minMove: s.scale === "right" ? 0.01 : 1}}));
      });
    } else {
      SERIES.forEach(function (s, i) {
        var c = L.createChart(el("chart" + i), options());
        charts.push(c);
        series.push(c.addSeries(L.LineSeries, {color: s.color, lineWidth: 2, priceLineVisible: true,
          priceFormat: {type: "price", precision: 2, minMove: 0.01}}));
      });
    }
  }

  function legend(i) {
    var node = el("legend" + i);
    if (!node) return;
    var p = last[i];
    if (!p || !p.length) {
      setText(node, SERIES[i].name);
      return;
    }
    var end = p[p.length - 1];
    setText(node, SERIES[i].name + " " + clock(end.time) + " " +
      end.value.toLocaleString("ko-KR", {minimumFractionDigits: KIND === "investor" && i < 3 ? 0 : 2,
        maximumFractionDigits: KIND === "investor" && i < 3 ? 0 : 2}));
  }

  window.loadItems = function (index, items) {
    var n = Array.isArray(items) ? items.length : 0;
    record({fn: "loadItems", series: index, n: n, t: window.performance ? window.performance.now() : 0});
    var i = Number(index);
    if (!(i >= 0 && i < SERIES.length) || i !== Math.floor(i)) return;
    var data = points(items);
    last[i] = data;
    legend(i);
    if (series[i]) {
      series[i].setData(data);
      if (data.length) charts[KIND === "investor" ? 0 : i].timeScale().fitContent();
    }
    var any = last.some(function (p) { return p && p.length; });
    var notice = el("notice");
    if (notice) notice.classList.toggle("hidden", any);
  };

  window.__test = {timeOf: timeOf, points: points};
  build();
  SERIES.forEach(function (_, i) { legend(i); });
})();
