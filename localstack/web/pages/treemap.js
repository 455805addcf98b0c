/* The treemap of one board chart, laid out with d3-hierarchy (ISC) and drawn as positioned boxes.

   The program calls loadData(treeText, optionsText) with two strings:
     tree     [root]: root {"id", "name" (the chart's title), "nt": 0, ("ct"), "children"}; a child is a
              tile {"nt": 2, ...} or, in a grouped chart, a group {"name", "nt": 1, "children": [tiles]}.
              Stock tiles ("ct" 0, 2, 3) carry "n", "sc", "c", "ch", "chs", "cr", "value", "size", "v";
              theme tiles ("ct" 1) "n", "tid", "id", "value", "size", "rank". A tile's area follows
              "size", its colour "value" (a change rate in percent: red up, blue down).
     options  {"ct": the chart's type}
   The page posts strings holding {"c": 1, "d": tile} for a tile click and {"c": 2, "d": {"name": title}}
   for a click on the header.

   Received text is only ever set as textContent: a name is data, never markup. A theme name marks its
   line break with the text "<br>", which becomes a line of its own. */
(function () {
  "use strict";

  var HEADER_CLICK = 2;
  var TILE_CLICK = 1;
  var GROUP_HEADER = 18;
  var FULL_RATE = 6; // the rate (percent) that gets the strongest colour
  var NEUTRAL = [58, 63, 71];
  var UP = [214, 40, 40];
  var DOWN = [22, 86, 196];

  var calls = window.__calls = window.__calls || [];
  var CALLS_KEPT = 5000;
  var header = document.getElementById("header");
  var titleEl = document.getElementById("title");
  var map = document.getElementById("map");
  var notice = document.getElementById("notice");
  var current = null; // {root, options}
  var drawnTiles = 0;

  function record(entry) {
    calls.push(entry);
    if (calls.length > CALLS_KEPT) calls.splice(0, calls.length - CALLS_KEPT / 2);
  }

  function post(message) {
    record({post: message});
    var webview = window.chrome && window.chrome.webview;
    if (webview && typeof webview.postMessage === "function") {
      try {
        webview.postMessage(message);
      } catch (e) {
        // a plain browser without the program: nothing to tell
      }
    }
  }

  window.__test = {reportDraw: false, post: post};

  function parseText(value) {
    if (typeof value !== "string") return value;
    return JSON.parse(value);
  }

  function num(value) {
    var n = typeof value === "number" ? value : parseFloat(value);
    return isFinite(n) ? n : 0;
  }

  function text(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  function mix(from, to, t) {
    var c = [];
    for (var i = 0; i < 3; i++) c.push(Math.round(from[i] + (to[i] - from[i]) * t));
    return "rgb(" + c.join(",") + ")";
  }

  function tileColor(rate) {
    if (rate === 0) return mix(NEUTRAL, NEUTRAL, 0);
    var t = Math.min(1, 0.25 + 0.75 * Math.abs(rate) / FULL_RATE);
    return mix(NEUTRAL, rate > 0 ? UP : DOWN, t);
  }

  function formatRate(rate) {
    var sign = rate > 0 ? "+" : "";
    return sign + rate.toFixed(2) + "%";
  }

  function formatCount(value) {
    var n = Math.round(num(value));
    if (n >= 100000000) return (n / 100000000).toFixed(1) + "억";
    if (n >= 10000) return Math.round(n / 10000).toLocaleString("ko-KR") + "만";
    return n.toLocaleString("ko-KR");
  }

  function isTile(node) {
    return node && node.nt === 2;
  }

  function tileLines(tile) {
    return text(tile.n !== undefined ? tile.n : tile.name).split("<br>");
  }

  function box(el, x0, y0, x1, y1) {
    el.style.left = x0 + "px";
    el.style.top = y0 + "px";
    el.style.width = Math.max(0, x1 - x0) + "px";
    el.style.height = Math.max(0, y1 - y0) + "px";
  }

  // Label widths are measured on a canvas with the tile's own font, so that a tile is laid out once.
  var measureContext = null;
  var measureFamily = null;
  var measureFont = "";
  var TEXT_AIR = 4; // pixels kept free on either side of a label inside the tile's border

  function textWidth(value, px, bold) {
    if (!measureContext) {
      measureContext = document.createElement("canvas").getContext("2d");
      measureFamily = window.getComputedStyle(document.body).fontFamily || "sans-serif";
    }
    if (!measureContext) return Infinity;
    var font = (bold ? "bold " : "") + px + "px " + measureFamily;
    if (measureFont !== font) measureContext.font = measureFont = font;
    return measureContext.measureText(value).width;
  }

  // A name line as it fits in `room` pixels: whole, else shortened by whole characters to end in an
  // ellipsis, else "" (left out). Never a glyph cut at the tile's edge.
  function fitName(line, px, room) {
    if (textWidth(line, px, true) <= room) return line;
    var chars = Array.from(line);
    for (var n = chars.length - 1; n > 0; n--) {
      var shortened = chars.slice(0, n).join("").replace(/\s+$/, "") + "\u2026";
      if (textWidth(shortened, px, true) <= room) return shortened;
    }
    return "";
  }

  function tileElement(node, options) {
    var tile = node.data;
    var w = node.x1 - node.x0;
    var h = node.y1 - node.y0;
    var rate = num(tile.value);
    var el = document.createElement("div");
    el.className = "tile";
    el.style.background = tileColor(rate);
    box(el, node.x0, node.y0, node.x1, node.y1);
    if (tile.sc !== undefined) el.setAttribute("data-sc", text(tile.sc));
    if (tile.tid !== undefined) el.setAttribute("data-tid", text(tile.tid));
    el.addEventListener("click", function (event) {
      event.stopPropagation();
      post(JSON.stringify({c: TILE_CLICK, d: tile}));
    });
    el.title = tileLines(tile).join(" ") + " " + formatRate(rate);

    var size = Math.max(10, Math.min(26, Math.floor(Math.min(w / 5.5, h / 3.2))));
    if (w < 34 || h < 20) return el; // too small for text; the tooltip still names it
    // What a label may take: the tile less its border and some air; a label that does not fit is
    // shortened whole (a name) or left out (a rate or an amount), and a line that does not fit the
    // tile's height is left out.
    var room = w - 2 - 2 * TEXT_AIR;
    var height = h - 2;
    var nameLineHeight = size * 1.15;
    var lines = [];
    tileLines(tile).forEach(function (line) {
      var fitted = fitName(line, size, room);
      if (fitted && (lines.length + 1) * nameLineHeight <= height) lines.push(fitted);
    });
    var used = lines.length * nameLineHeight;
    if (lines.length) {
      var name = document.createElement("div");
      name.className = "name";
      name.style.fontSize = size + "px";
      lines.forEach(function (line) {
        var span = document.createElement("span");
        span.className = "line";
        span.textContent = line;
        name.appendChild(span);
      });
      el.appendChild(name);
    }
    function addLine(className, px, value) {
      if (used + px * 1.2 > height || textWidth(value, px, false) > room) return;
      var lineEl = document.createElement("div");
      lineEl.className = className;
      lineEl.style.fontSize = px + "px";
      lineEl.textContent = value;
      el.appendChild(lineEl);
      used += px * 1.2;
    }
    if (h >= size * 2.4) {
      addLine("rate", Math.max(10, Math.round(size * 0.8)), (tile.chs ? text(tile.chs) + " " : "") + formatRate(rate));
    }
    var kind = options && options.ct !== undefined ? num(options.ct) : num(tile.ct);
    if (h >= size * 3.6 && (kind === 2 || kind === 0 || kind === 3) && tile.c !== undefined) {
      addLine("extra", Math.max(9, Math.round(size * 0.6)),
        kind === 2 ? "거래량 " + formatCount(tile.v) : num(tile.c).toLocaleString("ko-KR"));
    }
    return el;
  }

  function groupElement(node) {
    var el = document.createElement("div");
    el.className = "group";
    box(el, node.x0, node.y0, node.x1, node.y1);
    var name = document.createElement("div");
    name.className = "group-name";
    name.textContent = text(node.data.name);
    el.appendChild(name);
    return el;
  }

  // The boxes on the map by what they show: a tree that comes again every few seconds with a few rates
  // changed replaces only the boxes whose tile, place or size changed, so the page lays out and paints
  // only those.
  var shown = {}; // key -> {el, look}

  function boxKey(node, seen) {
    var d = node.data;
    var group = node.depth > 1 && node.parent ? text(node.parent.data.name) : "";
    var id = d.nt === 1 ? "g" : d.sc !== undefined ? "s" + text(d.sc) : d.tid !== undefined ? "t" + text(d.tid) : "n" + text(d.n);
    var key = group + "\u0001" + id;
    seen[key] = (seen[key] || 0) + 1;
    return seen[key] > 1 ? key + "\u0001" + seen[key] : key;
  }

  function clearMap() {
    while (map.firstChild) map.removeChild(map.firstChild);
    shown = {};
  }

  function draw() {
    drawnTiles = 0;
    if (!current) {
      clearMap();
      map.appendChild(notice);
      return;
    }
    var root = current.root;
    if (titleEl.textContent !== text(root.name)) titleEl.textContent = text(root.name);
    var width = map.clientWidth;
    var height = map.clientHeight;
    var hierarchy = window.d3
      .hierarchy(root, function (node) {
        return Array.isArray(node.children) ? node.children : null;
      })
      .sum(function (node) {
        return isTile(node) ? Math.max(0, num(node.size)) : 0;
      })
      .sort(function (a, b) {
        return b.value - a.value;
      });
    if (!(hierarchy.value > 0) || width <= 0 || height <= 0) {
      clearMap();
      map.appendChild(notice);
      return;
    }
    window.d3
      .treemap()
      .tile(window.d3.treemapSquarify)
      .size([width, height])
      .paddingTop(function (node) {
        return node.depth > 0 && node.data.nt === 1 ? GROUP_HEADER : 0;
      })
      .round(true)(hierarchy);
    if (notice.parentNode === map) map.removeChild(notice);
    var kept = {};
    var seen = {};
    var fragment = document.createDocumentFragment();
    var ct = current.options && current.options.ct;
    hierarchy.descendants().forEach(function (node) {
      if (node.depth === 0 || !(node.value > 0)) return;
      var group = node.data.nt === 1;
      if (!group && !isTile(node.data)) return;
      if (!group) drawnTiles++;
      var key = boxKey(node, seen);
      var look = [node.x0, node.y0, node.x1, node.y1, ct, group ? text(node.data.name) : JSON.stringify(node.data)].join("|");
      var old = shown[key];
      if (old && old.look === look) {
        kept[key] = old;
        return;
      }
      var el = group ? groupElement(node) : tileElement(node, current.options);
      if (old) map.replaceChild(el, old.el);
      else fragment.appendChild(el);
      kept[key] = {el: el, look: look};
    });
    Object.keys(shown).forEach(function (key) {
      if (!kept[key]) map.removeChild(shown[key].el);
    });
    shown = kept;
    map.appendChild(fragment);
  }

  function reportDrawn(started) {
    if (!window.__test || window.__test.reportDraw !== true) return;
    window.requestAnimationFrame(function () {
      post({drawn: "loadData", ms: performance.now() - started, tiles: drawnTiles});
    });
  }

  // The texts of the tree drawn last: the same texts again change nothing on the map.
  var lastTexts = null;
  // The tree that came while the page was hidden (a minimised window): the program sends its tree every
  // few seconds, and a page nobody sees neither reads nor lays out any of them. The last one is drawn
  // when the page shows again.
  var hiddenArgs = null;

  window.loadData = function (treeText, optionsText) {
    var started = performance.now();
    var entry = {cmd: "loadData", t: started, n: 0, args: [typeof treeText, typeof optionsText]};
    record(entry);
    if (document.hidden) {
      hiddenArgs = [treeText, optionsText];
      entry.hidden = true;
      return;
    }
    hiddenArgs = null;
    if (lastTexts && typeof treeText === "string" && treeText === lastTexts[0] && optionsText === lastTexts[1]) {
      entry.n = drawnTiles;
      entry.name = text(current.root.name);
      entry.same = true;
      reportDrawn(started);
      return;
    }
    lastTexts = null;
    var tree, options;
    try {
      tree = parseText(treeText);
      options = parseText(optionsText) || {};
    } catch (e) {
      entry.error = String(e && e.message);
      return;
    }
    var root = Array.isArray(tree) ? tree[0] : tree;
    if (!root || typeof root !== "object") {
      entry.error = "no root";
      return;
    }
    current = {root: root, options: options};
    draw();
    if (typeof treeText === "string" && typeof optionsText === "string") lastTexts = [treeText, optionsText];
    entry.n = drawnTiles;
    entry.name = text(root.name);
    reportDrawn(started);
  };

  header.addEventListener("click", function () {
    post(JSON.stringify({c: HEADER_CLICK, d: {name: current ? text(current.root.name) : ""}}));
  });

  document.addEventListener("visibilitychange", function () {
    if (document.hidden || !hiddenArgs) return;
    var args = hiddenArgs;
    hiddenArgs = null;
    window.loadData(args[0], args[1]);
  });

  var resizeTimer = 0;
  window.addEventListener("resize", function () {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(draw, 50);
  });
})();
