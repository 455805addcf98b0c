// The chat page: draws one channel's messages as the program hands them over (torvMsg) and tells the
// program which picture, PDF or message the user picked. Everything that comes in is data: texts go
// into the page as text; a message body may carry markup, and of that only links to http/https
// addresses and line breaks survive the sanitiser; a link preview is made as markup of its own (its
// texts escaped, its address in an anchor, its lines apart) and goes through the same sanitiser.
// Links open as new windows, which the program refuses in the page and hands to the user's browser.
(function () {
  "use strict";

  // What the page was asked and what it posted, read by the tests: the newest entries only, so that a
  // channel left open all day does not keep one entry for every message it ever got.
  var CALLS_KEPT = 5000;
  var calls = [];
  window.__calls = calls;
  function record(entry) {
    calls.push(entry);
    if (calls.length > CALLS_KEPT) calls.splice(0, calls.length - CALLS_KEPT / 2);
  }

  var messages = []; // the channel's messages, oldest first
  var updating = false;
  // Whether the program has handed the channel's list over (its reload ends with endUpdate): until then
  // the list has not come, and an empty page says it waits, never that there are no messages.
  var listed = false;
  var WAITING_TEXT = "메시지를 기다리는 중입니다.";
  var EMPTY_TEXT = "메시지가 없습니다.";

  function post(m) {
    record({post: m});
    var wv = window.chrome && window.chrome.webview;
    if (wv && typeof wv.postMessage === "function") wv.postMessage(m);
  }

  // ---- Base64 of UTF-8 text, both ways ----
  function decodeBase64(text) {
    var clean = String(text).replace(/[^A-Za-z0-9+/=]/g, "");
    var bin = atob(clean);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new TextDecoder("utf-8").decode(bytes);
  }
  function encodeBase64(text) {
    var bytes = new TextEncoder().encode(text);
    var bin = "";
    for (var i = 0; i < bytes.length; i++) bin += String.fromCharCode(bytes[i]);
    return btoa(bin);
  }
  function decodeObject(text) {
    var jo = JSON.parse(decodeBase64(text));
    if (!jo || typeof jo !== "object" || Array.isArray(jo)) throw new Error("not an object");
    return jo;
  }

  function str(v) {
    return v === undefined || v === null ? "" : String(v);
  }
  // Only web addresses are ever put into an attribute; anything else is dropped.
  function webUrl(v) {
    var s = str(v).trim();
    return /^https?:\/\/[^\s"'<>`]+$/i.test(s) ? s : "";
  }

  // The body arrives HTML-escaped once; undo that, then keep only http/https anchors and line breaks.
  var ENTITIES = {amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'", nbsp: "\u00a0"};
  function unescapeHtml(s) {
    return s.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, function (all, e) {
      if (e[0] === "#") {
        var code = e[1] === "x" || e[1] === "X" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "";
      }
      var k = e.toLowerCase();
      return Object.prototype.hasOwnProperty.call(ENTITIES, k) ? ENTITIES[k] : all;
    });
  }
  var PURIFY = {
    ALLOWED_TAGS: ["a", "br"],
    ALLOWED_ATTR: ["href"],
    ALLOWED_URI_REGEXP: /^https?:\/\//i,
    ALLOW_DATA_ATTR: false,
    RETURN_DOM_FRAGMENT: true
  };
  function hasSanitiser() {
    return !!(window.DOMPurify && window.DOMPurify.isSupported);
  }
  // Markup through the sanitiser; the anchors that survive open as new windows.
  function sanitised(html) {
    return finishAnchors(window.DOMPurify.sanitize(html, PURIFY));
  }
  function textFragment(text) {
    var frag = document.createDocumentFragment();
    frag.appendChild(document.createTextNode(text));
    return frag;
  }
  function bodyFragment(body) {
    var html = unescapeHtml(str(body));
    // Without the sanitiser the body is shown as plain text, never as markup.
    return hasSanitiser() ? sanitised(html) : textFragment(html.replace(/<br\s*\/?>/gi, "\n"));
  }

  function escapeHtml(s) {
    return str(s).replace(/[&<>"']/g, function (c) {
      return {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;"}[c];
    });
  }
  // A preview's text: itself, its line breaks kept.
  function previewText(text) {
    if (!hasSanitiser()) return textFragment(str(text));
    return sanitised(escapeHtml(text).replace(/\r\n|\r|\n/g, "<br>"));
  }
  // The preview's link: an anchor to the address when the sanitiser keeps it, else nothing.
  function previewAnchor(url) {
    if (!url || !hasSanitiser()) return null;
    var a = sanitised('<a href="' + escapeHtml(url) + '"></a>').firstChild;
    return a && a.nodeName === "A" && a.getAttribute("href") ? a : null;
  }

  function finishAnchors(frag) {
    var anchors = frag.querySelectorAll ? frag.querySelectorAll("a") : [];
    for (var i = 0; i < anchors.length; i++) {
      var a = anchors[i];
      var href = webUrl(a.getAttribute("href"));
      if (href) a.setAttribute("href", href);
      else a.removeAttribute("href");
      a.setAttribute("rel", "noopener noreferrer");
      a.setAttribute("target", "_blank");
    }
    return frag;
  }

  // Pictures that arrive after scrollDown keep the newest message in view while the reader is at the
  // bottom.
  function keepBottom() {
    var root = document.scrollingElement || document.documentElement;
    if (root && atBottom) root.scrollTop = root.scrollHeight;
  }
  var atBottom = true;

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (tag === "img") e.addEventListener("load", keepBottom);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // msgDate is the time alone for today, else "YYYY-MM-DD" and the time.
  function dayOf(m) {
    var d = /^(\d{4}-\d{2}-\d{2}) /.exec(str(m.msg && m.msg.msgDate));
    return d ? d[1] : "오늘";
  }
  function timeOf(m) {
    return str(m.msg && m.msg.msgDate).replace(/^\d{4}-\d{2}-\d{2} /, "");
  }

  function bubble(m) {
    var info = m.info || {};
    var msg = m.msg || {};
    var row = el("div", "msg");
    row.setAttribute("data-msg-id", String(info.msgId));

    var icon = webUrl(msg.msgIcon);
    var avatar = el("div", "avatar");
    if (icon) {
      var ii = el("img");
      ii.setAttribute("src", icon);
      ii.setAttribute("alt", "");
      avatar.appendChild(ii);
    }
    row.appendChild(avatar);

    var box = el("div", "box");
    var b = el("div", "bubble");
    var body = str(msg.msgBody);
    if (body) {
      var text = el("div", "body");
      text.appendChild(bodyFragment(body));
      b.appendChild(text);
    }

    if (m.og) {
      var ogUrl = webUrl(m.og.ogURL);
      var card = previewAnchor(ogUrl) || el("div");
      card.className = "og";
      var ogImg = webUrl(m.og.ogImage);
      if (ogImg) {
        var oi = el("img", "og-image");
        oi.setAttribute("src", ogImg);
        oi.setAttribute("alt", "");
        card.appendChild(oi);
      }
      var lines = [
        ["og-title", str(m.og.ogTitle)],
        ["og-desc", str(m.og.ogDescription)],
        ["og-site", str(m.og.ogArticleAuthor) || (ogUrl ? ogUrl.replace(/^https?:\/\/([^/]+).*$/i, "$1") : "")]
      ];
      for (var li = 0; li < lines.length; li++) {
        if (!lines[li][1] && li > 0) continue;
        var line = el("div", lines[li][0]);
        line.appendChild(previewText(lines[li][1]));
        card.appendChild(line);
      }
      b.appendChild(card);
    }

    if (m.img) {
      var src = webUrl(m.img.imgURL);
      var pic = el("img", "picture");
      pic.setAttribute("alt", "");
      if (src) pic.setAttribute("src", src);
      pic.addEventListener("click", function () { clickImg(m); });
      b.appendChild(pic);
    }

    if (m.pdf) {
      var pdf = el("div", "pdf");
      var thumb = webUrl(m.pdf.pdfImgURL);
      if (thumb) {
        var ti = el("img", "pdf-thumb");
        ti.setAttribute("src", thumb);
        ti.setAttribute("alt", "");
        pdf.appendChild(ti);
      }
      var line = el("div", "pdf-line");
      line.appendChild(el("span", "pdf-badge", "PDF"));
      line.appendChild(el("span", "pdf-title", str(m.pdf.pdfDesc) || str(m.pdf.pdfTitle) || str(m.pdf.pdfURL)));
      pdf.appendChild(line);
      if (str(m.pdf.pdfFileName)) pdf.appendChild(el("div", "pdf-file", str(m.pdf.pdfFileName)));
      pdf.addEventListener("click", function () { clickPdf(m); });
      b.appendChild(pdf);
    }

    box.appendChild(b);
    box.appendChild(el("div", "time", timeOf(m)));
    row.appendChild(box);
    // The writer deletes a message with the right button; the program ignores it for readers.
    row.addEventListener("contextmenu", function (ev) {
      ev.preventDefault();
      deleteMsg(m);
    });
    return row;
  }

  // What the list shows: how many of the messages, and the day of the last one.
  var shown = {count: 0, day: null};

  function appendShown(list, m) {
    var d = dayOf(m);
    if (d !== shown.day) {
      shown.day = d;
      list.appendChild(el("div", "day", d));
    }
    list.appendChild(bubble(m));
    shown.count++;
  }

  function render() {
    var list = document.getElementById("list");
    if (!list) return;
    list.textContent = "";
    shown = {count: 0, day: null};
    for (var i = 0; i < messages.length; i++) appendShown(list, messages[i]);
    var empty = document.getElementById("empty");
    if (empty) {
      var text = listed ? EMPTY_TEXT : WAITING_TEXT;
      if (empty.textContent !== text) empty.textContent = text;
      empty.hidden = messages.length > 0;
    }
  }

  // A live message that comes after every shown one adds its own bubble; anything else draws the list
  // again.
  function renderAdded(atEnd) {
    var list = document.getElementById("list");
    if (!list || !atEnd || shown.count !== messages.length - 1) {
      render();
      return;
    }
    appendShown(list, messages[messages.length - 1]);
    var empty = document.getElementById("empty");
    if (empty) empty.hidden = true;
  }

  function idOf(m) {
    return Number(m && m.info && m.info.msgId) || 0;
  }
  function sameChannel(a, b) {
    return str(a.cpId) === str(b.cpId) && str(a.chId) === str(b.chId);
  }

  // The program hands a reload newest first and live messages one by one; the page keeps them oldest
  // first so the newest is at the bottom, where scrollDown goes.
  // Whether the message went after every other one.
  function add(m) {
    var id = idOf(m);
    for (var i = 0; i < messages.length; i++) {
      if (idOf(messages[i]) === id && sameChannel(messages[i].info || {}, m.info || {})) {
        messages[i] = m;
        return false;
      }
    }
    var at = messages.length;
    while (at > 0 && idOf(messages[at - 1]) > id) at--;
    messages.splice(at, 0, m);
    return at === messages.length - 1;
  }

  function clickImg(m) {
    post(encodeBase64(JSON.stringify({info: m.info, img: m.img})));
  }
  function clickPdf(m) {
    post(encodeBase64(JSON.stringify({info: m.info, pdf: m.pdf})));
  }
  function deleteMsg(m) {
    var info = m.info || {};
    post(encodeBase64(JSON.stringify({cmd: 2, cpId: info.cpId, chId: info.chId, msgId: info.msgId})));
  }
  function find(msgId) {
    for (var i = 0; i < messages.length; i++) if (idOf(messages[i]) === Number(msgId)) return messages[i];
    return null;
  }

  var torvMsg = {
    clear: function () {
      record({call: "clear"});
      messages = [];
      if (!updating) render();
    },
    beginUpdate: function () {
      record({call: "beginUpdate"});
      updating = true;
    },
    endUpdate: function () {
      record({call: "endUpdate"});
      updating = false;
      listed = true;
      render();
    },
    addMsg: function (text, isReload) {
      var m;
      try {
        m = decodeObject(text);
      } catch (e) {
        record({call: "addMsg", error: true});
        return;
      }
      record({call: "addMsg", msgId: idOf(m), reload: isReload ? 1 : 0});
      var atEnd = add(m);
      if (!updating) {
        renderAdded(atEnd);
        if (!isReload) torvMsg.scrollDown();
      }
    },
    delMsg: function (text) {
      var key;
      try {
        key = decodeObject(text);
      } catch (e) {
        record({call: "delMsg", error: true});
        return;
      }
      record({call: "delMsg", msgId: Number(key.msgId) || 0});
      var before = messages.length;
      messages = messages.filter(function (m) {
        return !(idOf(m) === Number(key.msgId) && sameChannel(m.info || {}, key));
      });
      if (messages.length !== before && !updating) render();
    },
    scrollDown: function () {
      record({call: "scrollDown"});
      atBottom = true;
      var root = document.scrollingElement || document.documentElement;
      if (root) root.scrollTop = root.scrollHeight;
    }
  };

  window.torvMsg = torvMsg;

  // Test hooks: what a click would do, and the page's list as the program left it.
  window.__clickImg = function (msgId) {
    var m = find(msgId);
    if (m && m.img) clickImg(m);
    return !!(m && m.img);
  };
  window.__clickPdf = function (msgId) {
    var m = find(msgId);
    if (m && m.pdf) clickPdf(m);
    return !!(m && m.pdf);
  };
  window.__deleteMsg = function (msgId) {
    var m = find(msgId);
    if (m) deleteMsg(m);
    return !!m;
  };
  window.__shownIds = function () {
    var rows = document.querySelectorAll("#list .msg");
    var ids = [];
    for (var i = 0; i < rows.length; i++) ids.push(Number(rows[i].getAttribute("data-msg-id")));
    return ids;
  };
  window.__test = {post: post};

  document.addEventListener("DOMContentLoaded", render);
  window.addEventListener("scroll", function () {
    var root = document.scrollingElement || document.documentElement;
    atBottom = !root || root.scrollTop + root.clientHeight >= root.scrollHeight - 40;
  });
})();
