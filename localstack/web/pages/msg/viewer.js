// The picture viewer page: shows one message picture, fitted to the window; a click shows it at full
// size and back. Only http/https addresses are loaded.
(function () {
  "use strict";

  var calls = [];
  window.__calls = calls;

  function show(url) {
    var s = String(url === undefined || url === null ? "" : url).trim();
    var ok = /^https?:\/\/[^\s"'<>`]+$/i.test(s);
    calls.push({call: "showImage", ok: ok});
    var img = document.getElementById("picture");
    var missing = document.getElementById("missing");
    if (!img) return;
    if (!ok) {
      img.removeAttribute("src");
      if (missing) missing.hidden = false;
      return;
    }
    if (missing) missing.hidden = true;
    img.setAttribute("src", s);
  }

  window.imageViewer = {showImage: show};
  window.__test = {
    post: function (m) {
      calls.push({post: m});
      var wv = window.chrome && window.chrome.webview;
      if (wv && typeof wv.postMessage === "function") wv.postMessage(m);
    }
  };

  document.addEventListener("DOMContentLoaded", function () {
    var img = document.getElementById("picture");
    var stage = document.getElementById("stage");
    var missing = document.getElementById("missing");
    img.addEventListener("error", function () {
      if (img.getAttribute("src") && missing) missing.hidden = false;
    });
    img.addEventListener("load", function () {
      calls.push({call: "loaded", w: img.naturalWidth, h: img.naturalHeight});
    });
    stage.addEventListener("click", function () {
      stage.classList.toggle("fit");
    });
  });
})();
