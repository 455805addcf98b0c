#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets (tests/fuzz/corpus/<target>/) from the local stack's own
frames and files: the data server's answers and market pushes, the broker's publishes, the account
server's answers, the settings file the stack hands the program, the content server's data files.
Inputs that once found a fault live beside them under names starting with "found-"; this script
leaves those alone. Run it again after the stack's frames change:

    /usr/bin/python3 tests/fuzz/make_corpus.py
"""
import json
import os
import shutil
import sys
import threading
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "localstack"))

import accountserver  # noqa: E402
import contentserver  # noqa: E402
import stack  # noqa: E402
from market import Market, compact  # noqa: E402

DEEP = 8000  # deep enough to overflow the stack of any build that walks such a value recursively


def nested(inner=""):
    return "[" * DEEP + inner + "]" * DEEP


def write(target, name, content):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    data = content if isinstance(content, bytes) else content.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def clear(target):
    folder = os.path.join(HERE, "corpus", target)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if not name.startswith("found-"):
                os.remove(os.path.join(folder, name))


def market_publishes(market, steps=60):
    """The first publish of each data command the market makes in a few steps."""
    seen = {}
    for _ in range(steps):
        for pub in market.step():
            seen.setdefault(pub.cmd, pub)
    return [seen[cmd] for cmd in sorted(seen)]


def data_server():
    clear("dataserver")
    market = Market(seed=1, count=60)
    frames = {
        "stocklist-full": [22, market.stock_list_full()[:3]],
        "stocklist-simple": [27, market.stock_list_simple()[:3]],
        "stocklist-compact": [272, market.stock_list_compact()[:20]],
        "rank-rising": [212, market.rank_items(14)[:5]],
        "rank-volume": [216, market.rank_items(15)[:5]],
        "login-ok": [292, ["demo", "demo", 1, 0, compact({"EXP_ID": "exp01"})]],
        "login-refused": [292, ["demo", "x", 0, 1, ""]],
        "time": [331, [45356.4, 45356.41]],
        "market-time": [340, [4, "2024-03-05T00:00:00.000Z", [45356, "09:00", "15:30"]]],
        "subscribed": [1, "SC|005930", 0, []],
        "unsubscribed": [2, "SC|005930", 0, []],
        "kickout": [294, []],
        "daily-sp": [192, [16, [["005930", []]]]],
    }
    for name, frame in frames.items():
        write("dataserver", name, compact(frame))
    for pub in market_publishes(market):
        write("dataserver", "push-%d" % pub.cmd, compact(pub.frame(pub.ws_channels[0])))
    # Regressions: values nested thousands of levels deep in a short array and in a publish.
    write("dataserver", "nested-short-array", "[3,\"CH\",40," + nested() + "]")
    write("dataserver", "nested-plain", "[22," + nested() + "]")
    # Not an array at all: dropped with a line.
    write("dataserver", "not-an-array", '{"c":24}')


def main_mq():
    clear("mainmq")
    market = Market(seed=2, count=60)
    for pub in market_publishes(market):
        write("mainmq", "publish-%d" % pub.cmd, compact(pub.frame()))
    write("mainmq", "nested-short-array", "[3,\"CH\",40," + nested() + "]")
    write("mainmq", "not-an-array", ' {"a":[1]}')


def messenger_mq():
    clear("messengermq")
    message = [1001, 45356.4, "cp01", "ch01", 1, "바르녹투자연구소", "이전문 회원방", "exp01", "이전문",
               compact(["장 시작 전 점검", "", "", "반도체 업종을 주목하세요."])]
    frames = {
        "msg-added": [3, "CH|cp01|ch01", 2101, message],
        "msg-deleted": [3, "CH|cp01|ch01", 2112, ["cp01", "ch01", 1001]],
        "clear-cache": [3, "CH|cp01|ch01", 2114, []],
        "stockcomp-change": [3, "EX|exp01", 2142, accountserver.STOCK_COMP[0], 220, 1, "005930"],
        "toppicks-change": [3, "EX|exp01", 2147, accountserver.TOP_PICKS[0], 222, 2, "005380"],
        "push-change": [3, "EX|exp01", 2152, accountserver.PUSHES[0], 224, 3, "1"],
    }
    for name, frame in frames.items():
        write("messengermq", name, compact(frame))
    write("messengermq", "nested", "[3,\"CH\",2101," + nested() + "]")


def messenger_records():
    clear("messengerrecords")
    info = [2147483653, "2024-03-05T05:07:03.007Z", "cp01", "exp01", 1, "바르녹투자연구소", "이전문"]
    body = ["장 시작 전 점검", "2024-03-05T05:07:03.7Z", "",
            "반도체 &lt;a href=&quot;http://varnok.example/a&quot;&gt;업종&lt;/a&gt;"]
    og = ["https://varnok.example/og.png", "제목", "설명", "https://varnok.example/a", "작성자",
          "2024-03-05", 640, 480]
    records = {
        "message": [info, body, og, ["https://varnok.example/a.png"],
                    ["https://varnok.example/a.pdf", "문서", "a.pdf", True, "https://varnok.example/a1.png"]],
        "message-short": [info[:5], body, [], [], ["https://varnok.example/b.pdf", "문서"]],
        "message-dates": [[1, "/Date(1709615223007)/", "c", "", 0], ["t", 45356.5, "", ""], [], []],
        "message-offset": [[1, "2024-03-05T14:07:03.5+09:00", "c", "", 0], ["t", None, "", ""], [], []],
        "delete": ["cp01", "exp01", 5000000000],
        "upload": [["cp01", "exp01", "2024-01-02T03:04:05.600Z", "차트 1.png"], "a_1.png",
                   "http://varnok.example/a_1.png"],
        "list": ["cp01", "", "2024-05-05T00:00:00.000Z"],
    }
    for name, record in records.items():
        write("messengerrecords", name, json.dumps(record, ensure_ascii=False))
    write("messengerrecords", "nested", "[" + nested() + "]")


def messenger_html():
    clear("messengerhtml")
    write("messengerhtml", "og-page", contentserver.OG_PAGE)
    write("messengerhtml", "og-unsafe-page", contentserver.OG_UNSAFE_PAGE)
    write("messengerhtml", "typed-text", "오늘 시황은 https://varnok.co.kr/a?x=1&y=2 에서 <a href='x'>확인</a>\r\n'하세요'")
    write("messengerhtml", "schemes", "javascript:alert.co mailto:me@varnok.co www.varnok.co.kr/news")
    write("messengerhtml", "base64", "67CU66W064W5")
    write("messengerhtml", "report-pdf", contentserver.pdf_document("바르녹 주간 리포트"))
    write("messengerhtml", "broken-pdf", b"%PDF-1.4\nthis is no document\n")


def account_server():
    clear("accountserver")
    frame, dumps = accountserver.frame, accountserver.dumps
    user = accountserver.new_user("demo", "demo", "데모", 1, "exp01")
    login = {"LoginRequest": {"UserId": "demo"}, "LoginResult": "lrSuccess", "HtsId": "",
             "OpenApiType": "oatVuzizu", "UserId": "demo", "UserLevelId": 1, "UserLevel": "ulNone",
             "CpId": "cp01", "CpName": "바르녹투자연구소", "LoginResultExt": 0, "ExpId": "exp01"}
    info = dict(user["info"], POINT=user["point"])
    frames = {
        "login": frame(101, dumps(login)),
        "kicked": frame(102),
        "pong": frame(3),
        "subscribed": frame(12, "CH|cp01"),
        "user-info": frame(125, dumps({"SelectUserInfoRequest": {"UserId": "demo"},
                                       "SelectUserInfoResult": "suiSuccess"}), {"+": [info]}),
        "traders": frame(140, dumps({"SelectTraderListResult": "tlSuccess"}), {"+": accountserver.EXPERTS}),
        "stockcomp": frame(2141, data={"+": accountserver.STOCK_COMP}),
        "toppicks": frame(2146, data={"+": accountserver.TOP_PICKS}),
        "pushes": frame(2151, data={"+": accountserver.PUSHES}),
        "search": frame(202, dumps({"Req": {"SearchText": "삼성"}, "StockCodes": ["005930", "005935"]})),
        "managers": frame(211, dumps({"+": [{"MGR_ID": "mgr01", "MGR_NM": "박매니저"}]})),
        "watch": frame(2001, data={"+": [["005930", "삼성전자", 1, 0]]}),
    }
    for name, value in frames.items():
        write("accountserver", name, json.dumps(value, ensure_ascii=False, separators=(",", ":")))
    # Regression: a user-information answer whose data nests thousands of levels deep.
    write("accountserver", "nested-data", "{\"c\":125,\"d\":{\"+\":" + nested() + "}}")


def messenger_client():
    clear("messengerclient")
    frame, dumps = accountserver.frame, accountserver.dumps
    login = {"LoginRequest": {"UserId": "demo", "UserPwd": "demo1234", "ForceLogin": False},
             "LoginResult": "lrSuccess", "UserId": "demo", "UserLevelId": 7, "UserLevel": "ulMaster",
             "CpId": "cp01", "CpName": "바르녹투자연구소"}
    experts = [{"EXP_ID": e["ti"], "EXP_NM": e["tn"], "CP_ID": e["cp"], "CP_NM": e["cn"]}
               for e in accountserver.EXPERTS]
    messages = accountserver.seed_messages("127.0.0.1:8080")
    frames = {
        "login": frame(101, dumps(login)),
        "duplicate-login": frame(102),
        "experts": frame(213, dumps({"result": True, "+": experts})),
        "experts-refused": frame(213, dumps({"result": False})),
        "companies": frame(217, dumps({"result": True, "+": accountserver.MESSENGER_COMPANIES})),
        "companies-odd-rows": frame(217, dumps({"result": True, "+": [5, None, {"ID": 7, "NAME": []}]})),
        "list": frame(2104, data={"cp_id": "cp01", "ch_id": "", "+": messages[:3]}),
        "list-empty": frame(2104, data={"cp_id": "", "ch_id": "exp02", "+": []}),
        "list-short-rows": frame(2104, data={"cp_id": "cp01", "ch_id": "", "+": [[1], "x", [[1, 2]] * 4]}),
    }
    for name, value in frames.items():
        write("messengerclient", name, json.dumps(value, ensure_ascii=False, separators=(",", ":")))
    write("messengerclient", "nested-list", "{\"c\":2104,\"d\":{\"+\":" + nested() + "}}")


def settings():
    clear("settings")
    path = os.path.join(HERE, "corpus", "settings", "stack")
    stack.write_settings(path, {"DataServer": "127.0.0.1:19011", "MessageBroker": "127.0.0.1:19013"},
                         "demo", "데모 pw#1")
    with open(path, encoding="utf-8") as f:
        saved = json.load(f)
    saved["VuzizuCertPwd"] = stack.encipher_password("cert#2")
    saved["Forms"] = {"TMainBar": {"Left": 10, "Top": 20}}
    saved["OpenForms"] = ["TMainBar"]
    saved["KWFilterStockAlram"] = {"exp01|3|": False}
    write("settings", "full", json.dumps(saved, ensure_ascii=False, indent=2))
    write("settings", "broken-password", json.dumps({"VuzizuUserPwd": "not enciphered"}))
    # Regression: a section nested thousands of levels deep.
    write("settings", "nested-section", "{\"Forms\":" + nested() + "}")


def store_files():
    clear("storefiles")
    market = Market(seed=3, count=60)
    stores = ["stocks", "sp", "DailySP", "DailyJisuSP", "VPLogic", "SPLogic", "CRRankLogic",
              "StockScoreTotal", "PcAd"]

    def store(name, value):
        text = value if isinstance(value, str) else compact(value)
        write("storefiles", name, bytes([stores.index(name.split("-")[0])]) + text.encode("utf-8"))

    store("stocks-list", market.stock_list_full()[:3])
    store("sp-list", [["005930", 45356, 3, 1, 2, 3], ["000660", 45356, -5, -2, -3, 4]])
    store("DailySP-list", [["005930", [[45356, 1, 2, 3], [45355, 4, 5, 6]]], ["000660", []]])
    store("DailyJisuSP-list", [["01", [[45356, 1, 2, 3, 4, 5]]], ["001", []]])
    # Regression: an element without code, as the series caches once wrote it.
    store("DailySP-keyless", [[], ["005930", []]])
    store("VPLogic-list", [["005930", 45356, 1]])
    store("PcAd-list", [["AD001", "http://127.0.0.1/ad.png", "http://127.0.0.1/ad.html", "광고"]])
    store("stocks-nested", nested())
    # A figure whose double no 64-bit reader takes back, and dates outside the calendar, among sound
    # elements: each costs only its own element.
    store("sp-edge-figure", '[["005930",45356,0,9223372036854775807,1,2,3],["000660",45356,-5,-2,-3,4],'
                            '["035720",45356,0,9223372036854775295,1,2,3]]')
    store("sp-edge-date", '[["005930",1e308,0,1,2,3,4],["000660",-1e308,0,1,2,3,4]]')
    store("DailySP-edge-date", '[["005930",[[1e308,1,2,3],[45355,4,5,6]]],["000660",[[-1e308,1,2,3]]],'
                               '["035720",[[45356,1,2,3]]]]')
    stocks = market.stock_list_full()[:3]
    stocks[0][2][0] = 1e308  # the day of the last candle outside the calendar
    store("stocks-edge-date", stocks)
    store("DailyJisuSP-edge-figure", '[["01",[[45356,9223372036854775807,2,3,4,5]]],["001",[[45356,1,2,3,4,5]]]]')


def content_files():
    clear("contentfiles")
    server = types.SimpleNamespace(lock=threading.Lock(), files={}, market=Market(seed=4, count=60),
                                   base=lambda: "http://127.0.0.1:8080")
    names = ["TopStock.ini", "MobileMenu.ini", "MobileAd.ini", "StockScore.ini", "ExpertsCodes.ini",
             "Theme_1.ini", "Theme_2.ini", "Theme_3.ini", "Theme_4.ini", "StockComp.ini", "PcAD.ini"]
    for index, name in enumerate(names):
        text = contentserver_data_file(server, name)
        write("contentfiles", name, bytes([index]) + text.encode("cp949"))


def contentserver_data_file(server, name):
    for value in vars(contentserver).values():
        if isinstance(value, type) and hasattr(value, "data_file"):
            return value.data_file(server, name)
    raise RuntimeError("the content server has no data_file")


def main():
    data_server()
    main_mq()
    messenger_mq()
    messenger_records()
    messenger_html()
    account_server()
    messenger_client()
    settings()
    store_files()
    content_files()
    os.remove(os.path.join(HERE, "corpus", "settings", "stack"))


if __name__ == "__main__":
    main()
