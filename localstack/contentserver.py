#!/usr/bin/env python3
"""Local stand-in of the content web server (plain HTTP) and its upload endpoint.

    contentserver.py [--host 127.0.0.1] [--port 0] [--upload-port 0] [--public-host HOST]
                     [--status PATH=CODE ...] [--delay PATH=MS ...] [--seed N] [--count N]
                     [--update-needed] [--installer-size BYTES] [--announced-size BYTES]
                     [--cut-after BYTES]

Prints "LISTENING_UPLOAD <port>" and then "LISTENING <port>" once both ports accept connections
(port 0 picks a free port). Addresses inside the files it serves (advertisement pictures and links,
uploaded files, the installer) use --public-host (default: --host) and the content port.

Content port, GET (and HEAD); the query text of an address is ignored:
  /Varnok/DataFiles/PcAD.ini          three advertisements: blocks of ID=, IMAGE=, LINK= (and a TITLE=
                                      line the client does not read), CRLF line ends, blocks separated by
                                      an empty line, text in CP949
  /Varnok/DataFiles/<file>            the other data files, CP949: TopStock.ini, MobileMenu.ini,
                                      MobileAd.ini, StockScore.ini, ExpertsCodes.ini, Theme_1..4.ini,
                                      StockComp.ini
  /Varnok/DataFiles/ads/<id>.png      the advertisement pictures
  /Varnok/Chart/real_index_Chart.html, /Varnok/Chart/real_index_Chart_torv.html,
  /Varnok/Chart/real_Jisu_Chart.html  the day-candle chart pages (stock chart window, the order screen's
                                      small chart, index chart), files of web/pages/ with their shared
                                      /Varnok/Chart/varnok-chart.js and .css: they draw what the program
                                      hands to processApp2Web with the charting library below and record
                                      every call in window.__calls
  /Varnok/lib/lightweight-charts.standalone.production.js, /Varnok/lib/LICENSE
                                      the charting library (TradingView Lightweight Charts, Apache-2.0),
                                      read from web/node_modules, which scripts/install-web.sh fills with
                                      `npm ci` from web/package-lock.json (404 while it is not installed)
  /Varnok/msg/msg.html, /Varnok/msg/viewer.html
                                      the chat page (torvMsg.*) and the picture viewer page
                                      (imageViewer.showImage), with msg.js, viewer.js and msg.css beside
                                      them, from web/pages/msg/; they log calls in window.__calls. The
                                      chat page's sanitiser is /Varnok/lib/purify.min.js (DOMPurify,
                                      Apache-2.0 or MPL-2.0, from web/node_modules like the chart library)
  /Varnok/treemap.html                the treemap page (web/pages/ with /Varnok/treemap.js and .css): it
                                      lays out what the program hands to loadData with the library below,
                                      posts tile and header clicks, records every call in window.__calls
  /Varnok/lib/d3-hierarchy.min.js, /Varnok/lib/d3-hierarchy.LICENSE
                                      the treemap layout library (d3-hierarchy, ISC), from the same install
  /Varnok/Chart/IndexMChart.html, /Varnok/Chart/IndexSPMChart.html?mt=0|1
                                      the index minute chart and the investor minute chart pages (with
                                      /Varnok/Chart/varnok-mchart.js and .css): they draw what the program
                                      hands to loadItems with the charting library and record every call
                                      in window.__calls
                                      fixture pages (UTF-8): each defines the script entry points the
                                      program calls (processApp2Web, loadData, loadItems) and records
                                      every call in window.varnokCalls
  /Varnok/msg/icons/<name>            a picture: "chart-*" 480x300, "og-*" 640x336, "report-*" 300x400,
                                      anything else a 16x16 icon
  /Varnok/msg/og.html, og-unsafe.html, plain.html
                                      pages with an Open Graph preview (entities in the texts), with a
                                      script and an inline picture as link and picture, with none
  /Varnok/msg/report.pdf, REPORT.PDF  a one-page PDF titled "바르녹 주간 리포트" (the second with the
                                      content type in capitals); gone.pdf answers 404 as a PDF,
                                      broken.pdf is no document
  /TORV/DataFiles/StockInfo/<code>.html  a stock profile page (CP949) for a listed code; a code whose
                                      digits add up to an even number has a picture line for <code>.png (a picture
                                      above a kilobyte); other pictures of the folder are small
  /Varnok/_imgs_/<name>               a file uploaded earlier
  /fixtures/<name>.html               a plain page (advertisement and notice links point here)
  /site/<name>.html                   the maker's site (UTF-8, small Korean pages): partners, live,
                                      signup, privacy, notice, schedule, withdrawal
  /Varnok/update/VarnokSetup.exe      the installer (--installer-size bytes; with --cut-after N the
                                      answer announces the whole length, sends N bytes and closes)
Update service (interface-based HTTP service under the root "_Varnok"):
  GET  /_Varnok/timestamp             the server time as a bit-packed time-log number (text)
  POST /_Varnok/UpdateHttpService.CheckUpdate2   (or .../UpdateHttpService/CheckUpdate2)
       body ["Varnok", "1.14.6.0"] -> {"result": [updateNeeded, downUrl, noticeUrl,
       "{\\"UpdateFileSize\\":n,\\"ServerTime\\":\\"YYYY-MM-DDTHH:MM:SS\\"}"]}
       n is --announced-size when given (0: no size announced), else the installer's size.
       Without --update-needed: no update, the run command's default.

Upload port: POST /Varnok/_imgs_/_upload_/ with HTTP Basic authentication (user "varnok", password
"$qezdub$"; otherwise 401), the file's bytes as the body and the header "req_data" holding the request
array [CpId, ChId, TimeStamp, FileName] (missing or malformed: 400). The file is kept in memory under a
new name made of a number and the file name with every character outside A-Z a-z 0-9 . _ - replaced
by "_", and the answer (200, UTF-8 JSON) is [request array, stored name, URL of the stored file].

Test controls: --status PATH=CODE answers PATH with that status, --delay PATH=MS waits MS milliseconds
before answering PATH (a PATH ending in "*" is a prefix; both options repeatable, both ports).
The same at run time: POST /_control_ on the content port with one JSON object, answered with a JSON
object holding "ok":
  {"op": "status", "path": p, "code": n}    n = 0 removes the rule
  {"op": "delay", "path": p, "ms": n}       n = 0 removes the rule
  {"op": "update", "needed": bool, "size": n, "announced": m, "cut": k, "url": u}
                                         what the update service answers: an update or none, the
                                         installer's size n, the announced size m (absent or null:
                                         n; 0: none), the installer cut off after k bytes (0: whole),
                                         the download address u (absent or null: the installer's).
                                         A service error or a slow answer: "status" or "delay" on
                                         /_Varnok/UpdateHttpService.CheckUpdate2
  {"op": "file", "name": n, "text": t}   serve the data file n with the text t (CP949); t null: the
                                         generated file again
  {"op": "requests"}  -> {"requests": [{"port": "content"|"upload", "method", "path", "headers"}]}
  {"op": "uploads"}   -> {"uploads": [{"name", "size", "req_data", "url"}]}
  {"op": "clear"}     forget the requests and the uploads
"""

import argparse
import base64
import datetime
import http.server
import json
import os
import re
import struct
import sys
import threading
import time
import urllib.parse
import zlib

from market import Market, compact

UPLOAD_PATH = "/Varnok/_imgs_/_upload_/"
UPLOAD_USER = "varnok"
UPLOAD_PASSWORD = "$qezdub$"
CONTROL_PATH = "/_control_"
SERVICE_ROOT = "/_Varnok"
INSTALLER_PATH = "/Varnok/update/VarnokSetup.exe"

HERE = os.path.dirname(os.path.abspath(__file__))
WEB_PAGES = os.path.join(HERE, "web", "pages")
WEB_LIB = os.path.join(HERE, "web", "node_modules")

# The chart pages and their shared files, served from web/pages/ as they are on disk.
CHART_FILES = {
    "/Varnok/Chart/real_index_Chart.html": ("real_index_Chart.html", "text/html; charset=utf-8"),
    "/Varnok/Chart/real_index_Chart_torv.html": ("real_index_Chart_torv.html", "text/html; charset=utf-8"),
    "/Varnok/Chart/real_Jisu_Chart.html": ("real_Jisu_Chart.html", "text/html; charset=utf-8"),
    "/Varnok/Chart/varnok-chart.js": ("varnok-chart.js", "text/javascript; charset=utf-8"),
    "/Varnok/Chart/varnok-chart.css": ("varnok-chart.css", "text/css; charset=utf-8"),
    "/Varnok/msg/msg.html": ("msg/msg.html", "text/html; charset=utf-8"),
    "/Varnok/msg/viewer.html": ("msg/viewer.html", "text/html; charset=utf-8"),
    "/Varnok/msg/msg.js": ("msg/msg.js", "text/javascript; charset=utf-8"),
    "/Varnok/msg/viewer.js": ("msg/viewer.js", "text/javascript; charset=utf-8"),
    "/Varnok/msg/msg.css": ("msg/msg.css", "text/css; charset=utf-8"),
    "/Varnok/Chart/IndexMChart.html": ("IndexMChart.html", "text/html; charset=utf-8"),
    "/Varnok/Chart/IndexSPMChart.html": ("IndexSPMChart.html", "text/html; charset=utf-8"),
    "/Varnok/Chart/varnok-mchart.js": ("varnok-mchart.js", "text/javascript; charset=utf-8"),
    "/Varnok/Chart/varnok-mchart.css": ("varnok-mchart.css", "text/css; charset=utf-8"),
    "/Varnok/treemap.html": ("treemap.html", "text/html; charset=utf-8"),
    "/Varnok/treemap.js": ("treemap.js", "text/javascript; charset=utf-8"),
    "/Varnok/treemap.css": ("treemap.css", "text/css; charset=utf-8"),
}

# Only the libraries' built files and their licences are served; an address names an entry here,
# never a path on disk, so nothing else of node_modules can be reached.
LIB_PREFIX = "/Varnok/lib/"
LIB_FILES = {
    "lightweight-charts.standalone.production.js": (
        os.path.join("lightweight-charts", "dist", "lightweight-charts.standalone.production.js"),
        "text/javascript; charset=utf-8"),
    "LICENSE": (os.path.join("lightweight-charts", "LICENSE"), "text/plain; charset=utf-8"),
    "d3-hierarchy.min.js": (os.path.join("d3-hierarchy", "dist", "d3-hierarchy.min.js"),
                            "text/javascript; charset=utf-8"),
    "d3-hierarchy.LICENSE": (os.path.join("d3-hierarchy", "LICENSE"), "text/plain; charset=utf-8"),
    "purify.min.js": (os.path.join("dompurify", "dist", "purify.min.js"), "text/javascript; charset=utf-8"),
    "purify.LICENSE": (os.path.join("dompurify", "LICENSE"), "text/plain; charset=utf-8"),
}

PAGES = {
}

# Every fixture page records the program's calls so that a test can read them back.
PAGE_TEMPLATE = """<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>%(title)s</title></head>
<body><h1>%(title)s</h1><pre id="log"></pre>
<script>
window.varnokCalls = [];
function varnokRecord(name, args) {
  var entry = {name: name, args: Array.prototype.slice.call(args)};
  window.varnokCalls.push(entry);
  document.getElementById("log").textContent += JSON.stringify(entry) + "\\n";
}
function processApp2Web() { varnokRecord("processApp2Web", arguments); }
function loadData() { varnokRecord("loadData", arguments); }
function loadItems() { varnokRecord("loadItems", arguments); }
</script></body></html>
"""


def pdf_document(title, width=200, height=100):
    """A one-page PDF: a blue square on white, the title in the document information (UTF-16)."""
    title_hex = ("\ufeff" + title).encode("utf-16-be").hex().upper()
    content = b"0 0 1 rg 10 10 40 40 re f"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << >> >>"
        % (width, height),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Title <" + title_hex.encode("ascii") + b"> /Producer (varnok localstack) >>",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%EOF\n" % (
        len(objects) + 1, xref)
    return out


OG_PAGE = """<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8">
<meta property="og:title" content="반도체 업종 &amp; 2차전지 점검">
<meta property="og:description" content="오늘의 시황 &quot;요약&quot; &#48148;&#xB974;&#xb179;">
<meta property="og:url" content="https://varnok.example/news/1?a=1&amp;b=2">
<meta property="og:image" content="http://varnok.example/news/1.png">
<meta property="og:image:width" content="640">
<meta property="og:image:height" content="480">
<meta property="og:article:author" content="바르녹투자연구소">
<meta property="og:regDate" content="2024-03-05">
<title>시황</title></head><body><p>시황</p></body></html>
"""

# A page that names a script and an inline picture where the preview's link and picture belong.
OG_UNSAFE_PAGE = """<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8">
<meta property="og:title" content="&lt;script&gt;alert(1)&lt;/script&gt;">
<meta property="og:url" content="javascript:alert(document.cookie)">
<meta property="og:image" content="data:image/png;base64,AAAA">
<meta property="og:image:width" content="wide">
</head><body></body></html>
"""

# The messenger's link previews and documents: path -> (status, body, content type).
MSG_FILES = {
    "/Varnok/msg/og.html": (200, OG_PAGE, "text/html; charset=utf-8"),
    "/Varnok/msg/og-unsafe.html": (200, OG_UNSAFE_PAGE, "text/html; charset=utf-8"),
    "/Varnok/msg/plain.html": (200, "<html><head><title>plain</title></head><body>no preview</body></html>",
                               "text/html; charset=utf-8"),
    "/Varnok/msg/report.pdf": (200, pdf_document("바르녹 주간 리포트"), "application/pdf"),
    "/Varnok/msg/REPORT.PDF": (200, pdf_document("바르녹 주간 리포트"), "APPLICATION/PDF"),
    "/Varnok/msg/gone.pdf": (404, b"gone\n", "application/pdf"),
    "/Varnok/msg/broken.pdf": (200, b"%PDF-1.4\nthis is no document\n", "application/pdf"),
}


SITE_PAGES = {
    "partners": ("바르녹 파트너", "바르녹 파트너들의 오늘의 관심 종목과 시황을 만나 보세요."),
    "live": ("라이브방송", "매일 장중 라이브방송을 진행합니다."),
    "signup": ("회원가입", "바르녹 회원가입 페이지입니다."),
    "privacy": ("개인정보처리방침", "바르녹은 이용자의 개인정보를 소중히 다룹니다."),
    "notice": ("공지사항", "새로운 공지사항이 없습니다."),
    "schedule": ("방송 편성표", "오늘의 방송 편성표입니다."),
    "withdrawal": ("회원탈퇴", "회원탈퇴 안내 페이지입니다."),
}

SITE_TEMPLATE = """<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>%(title)s</title>
<style>body{font-family:sans-serif;margin:24px;background:#f4f6fb;color:#222}h1{color:#1d4ed8}</style>
</head><body><h1>%(title)s</h1><p>%(text)s</p></body></html>
"""


def crlf(lines):
    return "\r\n".join(lines)


def png(width, height, rgb):
    """A one-colour PNG picture."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def has_profile_picture(code):
    return code.isdigit() and sum(int(d) for d in code) % 2 == 0


def profile_picture(code):
    """A company picture well above a kilobyte, its pattern drawn from the code."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    seed = sum(ord(ch) for ch in code)
    width, height = 240, 120
    rows = b"".join(b"\x00" + bytes(((x * 7 + y * 3 + seed) % 256, (x * y + seed * 5) % 256, (y * 11 + seed) % 256)
                                     [i] for x in range(width) for i in range(3))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


MSG_PICTURES = {"chart-": (480, 300, (38, 110, 190)), "og-": (640, 336, (230, 120, 40)),
                "report-": (300, 400, (245, 245, 240))}

UPLOAD_TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif",
                ".pdf": "application/pdf"}


def upload_type(path):
    """The content type of an uploaded file by its name's extension; other files are plain bytes."""
    return UPLOAD_TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")


def read_file(path, content_type):
    """A file's bytes and content type, or None when it is not there (the library not yet installed)."""
    try:
        with open(path, "rb") as f:
            return f.read(), content_type
    except OSError:
        return None


def time_log(moment):
    """The bit-packed time-log number of a local date-time (seconds, minutes, hours, day-1, month-1, year)."""
    return (moment.second | moment.minute << 6 | moment.hour << 12 | (moment.day - 1) << 17
            | (moment.month - 1) << 22 | moment.year << 26)


ADS = [
    ("AD001", (36, 99, 235), "바르녹 신규 가입 이벤트"),
    ("AD002", (234, 88, 12), "실시간 수급 포착 서비스"),
    ("AD003", (22, 163, 74), "전문가 채팅방 오픈"),
]


class Content:
    """What the two ports serve and the test rules they follow; shared by the handler threads."""

    def __init__(self, public_host, market, statuses, delays, update_needed, installer_size,
                 announced_size=None, cut_after=0):
        self.public_host = public_host
        self.port = 0
        self.market = market
        self.lock = threading.Lock()
        self.statuses = dict(statuses)
        self.delays = dict(delays)
        self.update_needed = update_needed
        self.installer_size = installer_size
        self.announced_size = announced_size
        self.cut_after = cut_after
        self.down_url = None  # the download address the update answer names (None: the installer's)
        self.requests = []
        self.uploads = {}
        self.upload_order = []
        self.upload_count = 0
        self.files = {}

    def base(self):
        return "http://%s:%d" % (self.public_host, self.port)

    @staticmethod
    def match(rules, path):
        if path in rules:
            return rules[path]
        for pattern, value in rules.items():
            if pattern.endswith("*") and path.startswith(pattern[:-1]):
                return value
        return None

    def rule(self, path):
        with self.lock:
            return self.match(self.statuses, path), self.match(self.delays, path)

    # ---- data files ----

    def data_file(self, name):
        with self.lock:
            if name in self.files:
                return self.files[name]
        base = self.base()
        if name == "PcAD.ini":
            blocks = [crlf(["ID=%s" % ad_id,
                            "IMAGE=%s/Varnok/DataFiles/ads/%s.png" % (base, ad_id),
                            "LINK=%s/fixtures/ad.html?id=%s&from=pc" % (base, ad_id),
                            "TITLE=%s" % title]) for ad_id, _, title in ADS]
            return "\r\n\r\n".join(blocks) + "\r\n"
        codes = [s.code for s in self.market.stocks[:4]]
        files = {
            "TopStock.ini": "\r\n\r\n".join([
                crlf(["ID=exp01", "NAME=김전문", "ExpertsCodes=exp01", "JCode=%s,%s" % tuple(codes[:2]),
                      "LossPrice=%d,%d" % tuple(s.dp for s in self.market.stocks[:2])]),
                crlf(["ID=exp02", "NAME=이분석", "ExpertsCodes=exp02", "JCode=%s" % codes[2],
                      "LossPrice=%d" % self.market.stocks[2].dp]),
            ]),
            "MobileMenu.ini": crlf(["ID=menu1", "NAME=시세", "LINK=%s/fixtures/menu.html" % base]),
            "MobileAd.ini": crlf(["ID=MAD01", "IMAGE=%s/Varnok/DataFiles/ads/AD001.png" % base,
                                  "LINK=%s/fixtures/ad.html?id=MAD01" % base]),
            "StockScore.ini": crlf(["DATE=%s" % datetime.date.today().isoformat(), "COUNT=0"]),
            "ExpertsCodes.ini": crlf(["ExpertsCodes=exp01,exp02"]),
            "StockComp.ini": crlf(["ExpertsCodes=exp01", "Title=반도체 압축", "Date=%s" % datetime.date.today(),
                                   "JCode=%s" % ",".join(codes)]),
        }
        for n in range(1, 5):
            files["Theme_%d.ini" % n] = crlf(["ID=theme%d" % n, "NAME=테마 %d" % n, "JCode=%s" % ",".join(codes)])
        return files.get(name)

    def stock_page(self, code):
        stock = self.market.by_code.get(code)
        if stock is None:
            return None
        # Every other stock has a picture: its line starts with white space, as the maker's pages do.
        lines = ["<html><head><meta charset=\"euc-kr\"><title>%s</title></head><body>" % stock.name,
                 "<h2>%s (%s)</h2>" % (stock.name, stock.code)]
        if has_profile_picture(code):
            lines.append("  <img src=\"%s.png\">" % code)
        lines += ["<p>업종: %s</p>" % (stock.industry or "-"),
                  "<p>기준가: {:,}원</p>".format(stock.sp),
                  "<p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>",
                  "<p>%s의 기업 개요입니다.</p>" % stock.name,
                  "</body></html>"]
        return "\r\n".join(lines)

    # ---- uploads ----

    def store_upload(self, file_name, body, req):
        safe = re.sub(r"[^A-Za-z0-9._-]", "_", file_name.replace("\\", "/").rsplit("/", 1)[-1]) or "file"
        with self.lock:
            self.upload_count += 1
            name = "%d_%s" % (self.upload_count, safe)
            url = "%s/Varnok/_imgs_/%s" % (self.base(), urllib.parse.quote(name))
            self.uploads[name] = body
            self.upload_order.append({"name": name, "size": len(body), "req_data": req, "url": url})
        return name, url

    # ---- update service ----

    def check_update(self):
        with self.lock:
            needed, size, down_url = self.update_needed, self.installer_size, self.down_url
            if self.announced_size is not None:
                size = self.announced_size
        out = {"UpdateFileSize": size if needed else 0,
               "ServerTime": datetime.datetime.now().strftime("%Y-%m-%dT%H:%M:%S")}
        down = (self.base() + INSTALLER_PATH if down_url is None else down_url) if needed else ""
        notice = self.base() + "/fixtures/notice.html" if needed else ""
        return {"result": [needed, down, notice, compact(out)]}

    # ---- control ----

    def control(self, request):
        op = request.get("op")
        with self.lock:
            if op in ("status", "delay"):
                rules = self.statuses if op == "status" else self.delays
                value = int(request.get("code" if op == "status" else "ms", 0))
                if value:
                    rules[request["path"]] = value
                else:
                    rules.pop(request["path"], None)
                return {}
            if op == "update":
                self.update_needed = bool(request.get("needed", self.update_needed))
                self.installer_size = int(request.get("size", self.installer_size))
                announced = request.get("announced")
                self.announced_size = None if announced is None else int(announced)
                self.cut_after = int(request.get("cut", 0) or 0)
                url = request.get("url")
                self.down_url = None if url is None else str(url)
                return {}
            if op == "file":
                if request.get("text") is None:
                    self.files.pop(request["name"], None)
                else:
                    self.files[request["name"]] = str(request["text"])
                return {}
            if op == "requests":
                return {"requests": list(self.requests)}
            if op == "uploads":
                return {"uploads": list(self.upload_order)}
            if op == "clear":
                self.requests = []
                self.uploads = {}
                self.upload_order = []
                return {}
        raise ValueError("unknown op %r" % op)


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "VarnokContent/1.0"
    content = None  # set per server class
    port_name = "content"

    def log_message(self, fmt, *args):
        pass

    def send_body(self, status, body, content_type="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (BrokenPipeError, ConnectionResetError):  # the client gave up (a time-out test)
            self.close_connection = True

    def route(self):
        path = urllib.parse.urlsplit(self.path).path
        with self.content.lock:
            self.content.requests.append({"port": self.port_name, "method": self.command, "path": self.path,
                                          "headers": dict(self.headers.items())})
        if path == CONTROL_PATH and self.port_name == "content":
            return path, None
        status, delay = self.content.rule(path)
        if delay:
            time.sleep(delay / 1000.0)
        if status:
            self.send_body(status, "%d\n" % status)
            return path, True
        return path, False

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""


class ContentHandler(Handler):
    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path, done = self.route()
        if done:
            return
        if path == INSTALLER_PATH and self.send_cut_installer():
            return
        if path in MSG_FILES:
            self.send_body(*MSG_FILES[path])
            return
        answer = self.answer_get(path)
        if answer is None:
            self.send_body(404, "not found\n")
        else:
            self.send_body(200, *answer)

    def send_cut_installer(self):
        """The installer broken off mid-body: the whole length announced, fewer bytes sent, the
        connection closed. False when no cut is asked for."""
        with self.content.lock:
            size, cut = self.content.installer_size, self.content.cut_after
        if not 0 < cut < size:
            return False
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(b"\0" * cut)
            self.wfile.flush()
        self.close_connection = True
        return True

    def answer_get(self, path):
        c = self.content
        if path.startswith("/Varnok/DataFiles/ads/") and path.endswith(".png"):
            ad = next((a for a in ADS if path == "/Varnok/DataFiles/ads/%s.png" % a[0]), None)
            return (png(240, 60, ad[1]), "image/png") if ad else None
        if path.startswith("/Varnok/DataFiles/"):
            text = c.data_file(path[len("/Varnok/DataFiles/"):])
            return (text.encode("cp949"), "text/plain; charset=euc-kr") if text is not None else None
        if path in CHART_FILES:
            name, content_type = CHART_FILES[path]
            return read_file(os.path.join(WEB_PAGES, name), content_type)
        if path.startswith(LIB_PREFIX):
            entry = LIB_FILES.get(path[len(LIB_PREFIX):])
            return read_file(os.path.join(WEB_LIB, entry[0]), entry[1]) if entry else None
        if path in PAGES:
            return PAGE_TEMPLATE % {"title": PAGES[path]}, "text/html; charset=utf-8"
        if path.startswith("/Varnok/msg/icons/"):
            # The messages' pictures by the kind their name starts with; anything else a small icon.
            name = path[len("/Varnok/msg/icons/"):]
            for prefix, (width, height, colour) in MSG_PICTURES.items():
                if name.startswith(prefix):
                    return png(width, height, colour), "image/png"
            return png(16, 16, (120, 120, 120)), "image/png"
        if path.startswith("/TORV/DataFiles/StockInfo/"):
            name = path[len("/TORV/DataFiles/StockInfo/"):]
            if name.endswith(".html"):
                page = c.stock_page(name[:-5])
                return (page.encode("cp949"), "text/html; charset=euc-kr") if page else None
            if name.endswith(".png") and has_profile_picture(name[:-4]) and c.market.by_code.get(name[:-4]):
                return profile_picture(name[:-4]), "image/png"
            return png(32, 32, (200, 200, 200)), "image/png"
        if path.startswith("/Varnok/_imgs_/"):
            with c.lock:
                body = c.uploads.get(urllib.parse.unquote(path[len("/Varnok/_imgs_/"):]))
            return (body, upload_type(path)) if body is not None else None
        if path.startswith("/fixtures/") and path.endswith(".html"):
            return PAGE_TEMPLATE % {"title": path[len("/fixtures/"):-5]}, "text/html; charset=utf-8"
        if path.startswith("/site/") and path.endswith(".html"):
            page = SITE_PAGES.get(path[len("/site/"):-5])
            if page is None:
                return None
            return SITE_TEMPLATE % {"title": page[0], "text": page[1]}, "text/html; charset=utf-8"
        if path == INSTALLER_PATH:
            with c.lock:
                size = c.installer_size
            return b"\0" * size, "application/octet-stream"
        if path == SERVICE_ROOT + "/timestamp":
            return str(time_log(datetime.datetime.now())), "text/plain"
        return None

    def do_POST(self):
        path, done = self.route()
        if done:
            return
        body = self.read_body()
        try:
            if done is None:
                try:
                    answer = self.content.control(json.loads(body.decode("utf-8")))
                    answer["ok"] = True
                except Exception as e:
                    answer = {"ok": False, "error": str(e)}
                self.send_body(200, compact(answer), "application/json; charset=utf-8")
                return
            if path in (SERVICE_ROOT + "/UpdateHttpService.CheckUpdate2",
                        SERVICE_ROOT + "/UpdateHttpService/CheckUpdate2"):
                json.loads(body.decode("utf-8") or "[]")  # the client's name and version: any are served
                self.send_body(200, compact(self.content.check_update()), "application/json; charset=utf-8")
                return
        except (ValueError, UnicodeDecodeError):
            self.send_body(400, "bad request\n")
            return
        self.send_body(404, "not found\n")


class UploadHandler(Handler):
    port_name = "upload"

    def authorized(self):
        expected = base64.b64encode(("%s:%s" % (UPLOAD_USER, UPLOAD_PASSWORD)).encode()).decode()
        return self.headers.get("Authorization", "").strip() == "Basic " + expected

    def do_POST(self):
        path, done = self.route()
        if done:
            return
        body = self.read_body()
        if path != UPLOAD_PATH:
            self.send_body(404, "not found\n")
            return
        if not self.authorized():
            self.send_body(401, "unauthorized\n", headers=[("WWW-Authenticate", 'Basic realm="upload"')])
            return
        try:
            raw = self.headers.get("req_data", "")
            try:  # header bytes arrive decoded as Latin-1; the client writes UTF-8
                raw = raw.encode("latin-1").decode("utf-8")
            except (UnicodeEncodeError, UnicodeDecodeError):
                pass
            req = json.loads(raw)
            if not (isinstance(req, list) and len(req) >= 4 and isinstance(req[3], str) and req[3]):
                raise ValueError("req_data is not a request array")
        except ValueError:
            self.send_body(400, "bad req_data\n")
            return
        name, url = self.content.store_upload(req[3], body, req)
        self.send_body(200, compact([req, name, url]), "application/json; charset=utf-8")

    def do_GET(self):
        path, done = self.route()
        if not done:
            self.send_body(404, "not found\n")


def parse_rules(items, what):
    rules = {}
    for item in items or []:
        path, sep, value = item.rpartition("=")
        if not sep or not path.startswith("/"):
            raise SystemExit("--%s takes PATH=NUMBER, not %r" % (what, item))
        rules[path] = int(value)
    return rules


def main():
    parser = argparse.ArgumentParser(description="Local stand-in of the content web server")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--upload-port", type=int, default=0)
    parser.add_argument("--public-host", default="", help="host written into served addresses")
    parser.add_argument("--status", action="append", metavar="PATH=CODE", help="answer PATH with CODE")
    parser.add_argument("--delay", action="append", metavar="PATH=MS", help="wait MS before answering PATH")
    parser.add_argument("--seed", type=int, default=1, help="seed of the simulated market (stock pages)")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--update-needed", action="store_true", help="the update service offers an update")
    parser.add_argument("--installer-size", type=int, default=3 * 1024 * 1024)
    parser.add_argument("--announced-size", type=int, default=None,
                        help="UpdateFileSize the service announces (default: the installer's size; 0: none)")
    parser.add_argument("--cut-after", type=int, default=0, help="send only this many bytes of the installer")
    args = parser.parse_args()

    content = Content(args.public_host or args.host, Market(seed=args.seed, count=args.count),
                      parse_rules(args.status, "status"), parse_rules(args.delay, "delay"),
                      args.update_needed, args.installer_size, args.announced_size, args.cut_after)
    content_class = type("BoundContentHandler", (ContentHandler,), {"content": content})
    upload_class = type("BoundUploadHandler", (UploadHandler,), {"content": content})
    http.server.ThreadingHTTPServer.daemon_threads = True
    main_server = http.server.ThreadingHTTPServer((args.host, args.port), content_class)
    upload_server = http.server.ThreadingHTTPServer((args.host, args.upload_port), upload_class)
    content.port = main_server.server_address[1]
    threading.Thread(target=upload_server.serve_forever, daemon=True).start()
    print("LISTENING_UPLOAD %d" % upload_server.server_address[1], flush=True)
    print("LISTENING %d" % content.port, flush=True)
    try:
        main_server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
