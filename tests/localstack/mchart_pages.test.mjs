// The index minute-chart pages' script driven as the program drives it (loadItems), with a small
// stand-in of the page's elements and of the charting library: the call log, the points the lines get,
// clearing, and hostile input.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {test} from "node:test";
import {fileURLToPath} from "node:url";
import vm from "node:vm";

const PAGES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "localstack", "web", "pages");
const SCRIPT = readFileSync(join(PAGES, "varnok-mchart.js"), "utf8");
const BASE = Date.UTC(2000, 0, 3) / 1000;
const plain = (value) => JSON.parse(JSON.stringify(value));

function openPage(kind, {search = "", library = true} = {}) {
  const elements = {};
  const element = (id) =>
    (elements[id] ??= {id, text: "", classes: new Set(), set textContent(v) { this.text = String(v); },
      get textContent() { return this.text; },
      classList: {toggle(name, on) { on ? elements[id].classes.add(name) : elements[id].classes.delete(name); }}});
  const charts = [];
  const window = {__calls: [], location: {search}, performance: {now: () => 1}};
  window.window = window;
  window.document = {body: {getAttribute: () => kind}, getElementById: element};
  if (library)
    window.LightweightCharts = {
      ColorType: {Solid: "solid"},
      LineSeries: "line",
      createChart(container) {
        const chart = {container: container.id, series: [], timeScale: () => ({fitContent() {}}),
          addSeries(type, options) {
            const s = {type, options, data: [], setData(d) { this.data = d.slice(); }};
            chart.series.push(s);
            return s;
          }};
        charts.push(chart);
        return chart;
      }
    };
  vm.runInContext(SCRIPT, vm.createContext(window));
  return {window, charts, text: (id) => element(id).text, classes: (id) => element(id).classes,
    calls: () => plain(window.__calls), load: (i, items) => window.loadItems(i, items)};
}

test("the minute page draws each market on its own chart, in time order, one point a minute", () => {
  const page = openPage("minute");
  assert.equal(page.charts.length, 2);
  page.load(1, [["0902", 870.5], ["0900", 869], ["09:01", 869.5], ["0900", 868], ["x", 1], [null], "0903", ["0904", "y"]]);
  page.load(0, [["0930", 2650.25]]);
  assert.deepEqual(plain(page.charts[1].series[0].data),
    [{time: BASE + 9 * 3600, value: 868}, {time: BASE + 9 * 3600 + 60, value: 869.5}, {time: BASE + 9 * 3600 + 120, value: 870.5}]);
  assert.deepEqual(plain(page.charts[0].series[0].data), [{time: BASE + 9 * 3600 + 1800, value: 2650.25}]);
  assert.equal(page.text("legend0"), "코스피 09:30 2,650.25");
  assert.ok(page.classes("notice").has("hidden"));
  // [] clears a market; an unknown market is only logged.
  page.load(0, []);
  page.load(5, [["0930", 1]]);
  page.load("1", null);
  assert.deepEqual(plain(page.charts[0].series[0].data), []);
  assert.deepEqual(page.calls().map(({fn, series, n}) => [fn, series, n]),
    [["loadItems", 1, 8], ["loadItems", 0, 1], ["loadItems", 0, 0], ["loadItems", 5, 1], ["loadItems", "1", 0]]);
  assert.ok(!page.classes("notice").has("hidden"), "nothing left to show");
});

test("the investor page puts the three investors on the left scale and the index on the right", () => {
  const page = openPage("investor", {search: "?mt=1&ts=1000"});
  assert.equal(page.text("title"), "코스닥 투자자별 순매수");
  assert.equal(page.charts.length, 1);
  const [fore, inst, ant, line] = page.charts[0].series;
  assert.deepEqual([fore, inst, ant, line].map((s) => s.options.priceScaleId), ["left", "left", "left", "right"]);
  assert.deepEqual([fore, inst, ant, line].map((s) => s.options.title), ["외국인", "기관", "개인", "지수"]);
  page.load(0, [["0901", 10], ["0902", -20]]);
  page.load(3, [["0901", 870.5]]);
  assert.deepEqual(plain(fore.data).map((p) => p.value), [10, -20]);
  assert.deepEqual(plain(line.data).map((p) => p.value), [870.5]);
  assert.equal(page.text("legend0"), "외국인 09:02 -20");
  const hostile = "<img src=x onerror=alert(1)>";
  page.load(1, [[hostile, 5]]);
  assert.deepEqual(plain(inst.data), []);
  assert.equal(openPage("investor").text("title"), "코스피 투자자별 순매수");
});

test("without the library the page still logs and says so", () => {
  const page = openPage("minute", {library: false});
  page.load(0, [["0901", 1]]);
  assert.equal(page.calls().length, 1);
  assert.equal(page.text("notice"), "차트 라이브러리를 불러오지 못했습니다");
});
