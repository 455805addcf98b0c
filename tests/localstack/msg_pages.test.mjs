// The chat page's and the viewer page's scripts driven as the program drives them, on a small stand-in
// of the page's elements: Base64 of UTF-8 both ways, the order of a reload and of live messages, the
// delete by key, what a click posts, and that addresses other than http/https never reach an attribute
// while texts stay text. (The sanitiser itself runs in the real browser tests.)
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {test} from "node:test";
import {fileURLToPath} from "node:url";
import vm from "node:vm";

const PAGES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "localstack", "web", "pages", "msg");

class Node {
  constructor(tag) {
    this.tag = tag;
    this.children = [];
    this.attrs = {};
    this.listeners = {};
    this.className = "";
    this.hidden = false;
    this.text = "";
  }
  get textContent() {
    return this.text + this.children.map((c) => c.textContent).join("");
  }
  set textContent(v) {
    this.text = String(v);
    this.children = [];
  }
  appendChild(c) {
    if (c.tag === "#fragment") this.children.push(...c.children);
    else this.children.push(c);
    return c;
  }
  setAttribute(k, v) {
    this.attrs[k] = String(v);
  }
  getAttribute(k) {
    return k in this.attrs ? this.attrs[k] : null;
  }
  removeAttribute(k) {
    delete this.attrs[k];
  }
  addEventListener(type, fn) {
    this.listeners[type] = fn;
  }
  fire(type) {
    this.listeners[type]?.({preventDefault() {}});
  }
  get classList() {
    const self = this;
    return {toggle: (n) => (self.className = self.className === n ? "" : n)};
  }
  all() {
    return [this, ...this.children.flatMap((c) => c.all())];
  }
  querySelectorAll(sel) {
    if (sel === "a") return this.all().filter((n) => n.tag === "a");
    if (sel === "#list .msg") return this.all().filter((n) => n.className === "msg");
    throw new Error("selector " + sel);
  }
}

function loadPage(file, ids) {
  const nodes = Object.fromEntries(ids.map((id) => [id, new Node("div")]));
  const posted = [];
  const docListeners = {};
  const document = {
    createElement: (t) => new Node(t),
    createTextNode: (t) => Object.assign(new Node("#text"), {text: String(t)}),
    createDocumentFragment: () => new Node("#fragment"),
    getElementById: (id) => nodes[id] ?? null,
    querySelectorAll: (sel) => nodes.list.querySelectorAll(sel),
    addEventListener: (type, fn) => (docListeners[type] = fn),
    scrollingElement: {scrollTop: 0, scrollHeight: 900}
  };
  const window = {chrome: {webview: {postMessage: (m) => posted.push(m)}}, addEventListener() {}};
  const context = vm.createContext({window, document, atob, btoa, TextDecoder, TextEncoder, JSON, String, Number});
  vm.runInContext(readFileSync(join(PAGES, file), "utf8"), context);
  docListeners.DOMContentLoaded?.();
  return {window, document, nodes, posted};
}

// Values made in the page's own realm, compared as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));
const b64 = (o) => Buffer.from(JSON.stringify(o), "utf8").toString("base64");
const unb64 = (s) => JSON.parse(Buffer.from(s, "base64").toString("utf8"));

function message(id, extra = {}) {
  return {
    info: {cpId: "cp01", chId: "exp01", msgId: id, msgType: 1},
    msg: {msgTitle: "제목" + id, msgBody: "본문 " + id, msgIcon: "http://h/icon.png", msgDate: "2026-03-12 오후 2:0" + (id % 10)},
    ...extra
  };
}

test("a reload handed newest first shows oldest at the top; live messages go below; a delete removes by key", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  const torv = page.window.torvMsg;
  torv.clear();
  torv.beginUpdate();
  for (const id of [30, 20, 10]) torv.addMsg(b64(message(id)), 1);
  assert.deepEqual(plain(page.window.__shownIds()), [], "nothing is drawn inside an update");
  torv.endUpdate();
  torv.scrollDown();
  assert.deepEqual(plain(page.window.__shownIds()), [10, 20, 30]);
  assert.equal(page.nodes.empty.hidden, true);

  torv.addMsg(b64(message(40, {msg: {msgBody: "새 글", msgDate: "오후 3:15"}})), 0);
  assert.deepEqual(plain(page.window.__shownIds()), [10, 20, 30, 40]);
  // The day separators: the earlier day's date, then today's.
  const days = page.nodes.list.children.filter((n) => n.className === "day").map((n) => n.textContent);
  assert.deepEqual(days, ["2026-03-12", "오늘"]);

  const cases = [
    [{cpId: "cp01", chId: "other", msgId: 20}, [10, 20, 30, 40]],
    [{cpId: "cp01", chId: "exp01", msgId: 99}, [10, 20, 30, 40]],
    [{cpId: "cp01", chId: "exp01", msgId: 20}, [10, 30, 40]]
  ];
  for (const [key, shown] of cases) {
    torv.delMsg(b64(key));
    assert.deepEqual(plain(page.window.__shownIds()), shown, JSON.stringify(key));
  }
  const names = page.window.__calls.filter((c) => c.call).map((c) => c.call);
  assert.deepEqual(plain(names.slice(0, 7)), ["clear", "beginUpdate", "addMsg", "addMsg", "addMsg", "endUpdate", "scrollDown"]);
});

test("until the program hands the list over the page says it waits, and says there are none only once an empty list came", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  const torv = page.window.torvMsg;
  const words = () => (page.nodes.empty.hidden ? null : page.nodes.empty.textContent);
  assert.equal(words(), "메시지를 기다리는 중입니다.", "opened, the list asked for");
  // A live message before the list, then its deletion: still no list.
  torv.addMsg(b64(message(7)), 0);
  assert.equal(words(), null);
  torv.delMsg(b64({cpId: "cp01", chId: "exp01", msgId: 7}));
  assert.equal(words(), "메시지를 기다리는 중입니다.");
  torv.clear();
  torv.beginUpdate();
  assert.equal(words(), "메시지를 기다리는 중입니다.", "the reload has begun, not ended");
  torv.endUpdate();
  assert.equal(words(), "메시지가 없습니다.", "the list came empty");
  torv.addMsg(b64(message(8)), 0);
  assert.equal(words(), null);
});

test("a live message after the shown ones adds its own bubble and leaves the others drawn; anything else draws anew", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  const torv = page.window.torvMsg;
  torv.beginUpdate();
  for (const id of [20, 10]) torv.addMsg(b64(message(id)), 1);
  torv.endUpdate();
  const before = [...page.nodes.list.children];
  torv.addMsg(b64(message(30)), 0);
  torv.addMsg(b64(message(40, {msg: {msgBody: "새 글", msgDate: "오후 3:15"}})), 0);
  const after = page.nodes.list.children;
  assert.deepEqual(plain(page.window.__shownIds()), [10, 20, 30, 40]);
  assert.ok(before.every((node, i) => after[i] === node), "the earlier bubbles stay as drawn");
  assert.deepEqual(after.filter((n) => n.className === "day").map((n) => n.textContent), ["2026-03-12", "오늘"]);
  // One that goes between shown ones, or one shown again, is put in its place by a new drawing.
  const cases = [[25, [10, 20, 25, 30, 40]], [20, [10, 20, 25, 30, 40]]];
  for (const [id, shown] of cases) {
    const drawn = [...page.nodes.list.children];
    torv.addMsg(b64(message(id, {msg: {msgBody: "고친 글 " + id, msgDate: "2026-03-12 오후 2:05"}})), 0);
    assert.deepEqual(plain(page.window.__shownIds()), shown, String(id));
    assert.ok(page.nodes.list.children.every((node) => !drawn.includes(node)), String(id));
  }
  assert.match(page.nodes.list.textContent, /고친 글 20/);
});

test("Korean texts survive Base64; broken calls are logged and change nothing", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  const torv = page.window.torvMsg;
  torv.addMsg(b64(message(1, {msg: {msgBody: "삼성전자 실적 발표 🚀", msgDate: "오전 9:00"}})), 0);
  assert.match(page.nodes.list.textContent, /삼성전자 실적 발표 🚀/);
  for (const bad of ["@@@", b64([1, 2]), Buffer.from("{not json").toString("base64"), ""]) {
    torv.addMsg(bad, 0);
    torv.delMsg(bad);
  }
  assert.deepEqual(plain(page.window.__shownIds()), [1]);
  const errors = plain(page.window.__calls).filter((c) => c.error).map((c) => c.call);
  assert.equal(errors.length, 8);
});

test("clicks post the Base64 JSON the program reads: picture, PDF and delete", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  const img = message(5, {img: {imgURL: "http://h/Varnok/_imgs_/1_a.png"}});
  const pdf = message(6, {pdf: {pdfURL: "http://h/r.pdf", pdfTitle: "리포트", pdfDesc: "리포트", pdfFileName: "r.pdf", pdfIsIntLink: true, pdfImgURL: ""}});
  page.window.torvMsg.addMsg(b64(img), 0);
  page.window.torvMsg.addMsg(b64(pdf), 0);
  assert.equal(page.window.__clickImg(5), true);
  assert.equal(page.window.__clickImg(6), false, "a message without a picture posts nothing");
  assert.equal(page.window.__clickPdf(6), true);
  assert.equal(page.window.__deleteMsg(5), true);
  assert.equal(page.window.__deleteMsg(77), false);
  // The user's own clicks post the same.
  const rows = page.nodes.list.querySelectorAll("#list .msg");
  rows[0].all().find((n) => n.className === "picture").fire("click");
  rows[1].fire("contextmenu");
  const got = page.posted.map(unb64);
  assert.deepEqual(got, [
    {info: img.info, img: img.img},
    {info: pdf.info, pdf: pdf.pdf},
    {cmd: 2, cpId: "cp01", chId: "exp01", msgId: 5},
    {info: img.info, img: img.img},
    {cmd: 2, cpId: "cp01", chId: "exp01", msgId: 6}
  ]);
});

test("only http/https addresses reach an attribute, and the texts stay text", () => {
  const hostile = [
    "javascript:window.__pwned=1",
    " JaVaScRiPt:alert(1)",
    "data:text/html,<script>alert(1)</script>",
    "vbscript:msgbox(1)",
    "http://h/x.png\" onerror=\"window.__pwned=1",
    "file:///etc/passwd"
  ];
  for (const url of hostile) {
    const page = loadPage("msg.js", ["list", "empty"]);
    const m = message(1, {
      msg: {msgBody: "x", msgIcon: url, msgDate: "오전 9:00"},
      og: {ogURL: url, ogImage: url, ogTitle: "\"><img src=x onerror=window.__pwned=1>", ogDescription: "<b>d</b>", ogArticleAuthor: ""},
      img: {imgURL: url},
      pdf: {pdfURL: url, pdfDesc: "<script>x</script>", pdfFileName: "f", pdfImgURL: url}
    });
    page.window.torvMsg.addMsg(b64(m), 0);
    const nodes = page.nodes.list.all();
    for (const n of nodes) {
      for (const k of ["src", "href"]) {
        const v = n.getAttribute(k);
        if (v !== null) assert.match(v, /^https?:\/\/[^\s"'<>`]+$/i, url + " in " + k);
      }
      assert.ok(!["script", "iframe", "object"].includes(n.tag));
    }
    const text = page.nodes.list.textContent;
    assert.ok(text.includes("\"><img src=x onerror=window.__pwned=1>"), "the title is shown as text");
    assert.ok(text.includes("<script>x</script>"), "the PDF's title is shown as text");
  }
  // A web address is kept as given.
  const page = loadPage("msg.js", ["list", "empty"]);
  page.window.torvMsg.addMsg(b64(message(2, {img: {imgURL: "https://cdn.example.com/a.png?x=1&y=2"}})), 0);
  const srcs = page.nodes.list.all().map((n) => n.getAttribute("src")).filter(Boolean);
  assert.deepEqual(srcs, ["http://h/icon.png", "https://cdn.example.com/a.png?x=1&y=2"]);
});

test("without the sanitiser a body is shown as text, never as markup", () => {
  const page = loadPage("msg.js", ["list", "empty"]);
  page.window.torvMsg.addMsg(b64(message(3, {msg: {msgBody: "&lt;script&gt;x()&lt;/script&gt;&lt;BR/&gt;둘째 줄", msgDate: "오전 9:00"}})), 0);
  const body = page.nodes.list.all().find((n) => n.className === "body");
  assert.equal(body.textContent, "<script>x()</script>\n둘째 줄");
  assert.deepEqual(body.all().map((n) => n.tag).filter((t) => t !== "#text"), ["div"]);
  // A link preview keeps its texts and makes no link.
  page.window.torvMsg.addMsg(b64(message(4, {og: {ogURL: "http://h/og.html", ogTitle: "<b>제목</b>", ogDescription: "설명"}})), 0);
  const card = page.nodes.list.all().find((n) => n.className === "og");
  assert.equal(card.tag, "div");
  assert.equal(card.textContent, "<b>제목</b>설명h");
});

test("the viewer loads only web addresses", () => {
  const cases = [
    ["http://127.0.0.1:1/Varnok/_imgs_/1_a.png", true],
    ["https://h/a b.png", false],
    ["javascript:alert(1)", false],
    ["\");alert(1);(\"", false],
    ["", false]
  ];
  for (const [url, ok] of cases) {
    const page = loadPage("viewer.js", ["picture", "stage", "missing"]);
    page.nodes.picture.setAttribute("src", "http://old/");
    page.window.imageViewer.showImage(url);
    assert.equal(page.nodes.picture.getAttribute("src"), ok ? url : null, url);
    assert.equal(page.nodes.missing.hidden, ok, url);
    assert.deepEqual(plain(page.window.__calls.at(-1)), {call: "showImage", ok});
  }
});
