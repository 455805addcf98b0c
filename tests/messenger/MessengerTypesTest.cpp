// The messenger's records (array forms, date-time elements) and the message cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messenger/MessengerTypes.h"

using namespace varnok;

namespace {

// Seoul time, nine hours ahead of the UTC texts used in these tests: 14:07:03 here stands beside
// 05:07:03Z there.
TDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// The full seven elements. The last two are the names, which tests cut off to get the shorter
// forms.
TJson InfoJA(int64_t AMsgId, const std::string& ATime, const std::string& ACpId, const std::string& AChId) {
    return TJson::array({AMsgId, ATime, ACpId, AChId, 1, "회사", "전문가"});
}

// All five parts in the order the record reads them: info, message, OG tag, image and PDF. ATime
// goes into both the info and the message part, so a rewritten time shows up in two places.
TJson MsgJA(int64_t AMsgId, const std::string& ATime, const std::string& ACpId = "cp",
            const std::string& AChId = "ch") {
    return TJson::array(
        {InfoJA(AMsgId, ATime, ACpId, AChId), TJson::array({"제목", ATime, "", "<p>본문</p>"}),
         TJson::array({"img", "og title", "desc", "https://x", "author", "2024-03-05", 640, 480}),
         TJson::array({"https://x/a.png"}),
         TJson::array({"https://x/a.pdf", "문서", "a.pdf", true, "https://x/a1.png"})});
}

// Fills only what the cache keys and sorts by, plus a title derived from the id.
TMessengerMsg Msg(int64_t AMsgId, TDateTime ATime, const std::string& ACpId = "cp",
                  const std::string& AChId = "ch") {
    TMessengerMsg m;
    m.InfoData.MsgId = AMsgId;
    m.InfoData.TimeStamp = ATime;
    m.InfoData.CpId = ACpId;
    m.InfoData.ChId = AChId;
    m.MsgData.Title = "m" + std::to_string(AMsgId);
    return m;
}

std::vector<int64_t> Ids(const std::vector<TMessengerMsg>& AItems) {
    std::vector<int64_t> ids;
    for (const auto& m : AItems) ids.push_back(m.InfoData.MsgId);
    return ids;
}

}  // namespace

// --- date-time elements ---

TEST(MessengerDateTime, WritesUtcWithThreeFractionDigits) {
    // Seoul is UTC+9. Without the leading zeros ".7" would read as 700 ms to any ISO 8601 reader.
    EXPECT_EQ(MessengerDateTimeToText(Local(2024, 3, 5, 14, 7, 3, 7)), "2024-03-05T05:07:03.007Z");
    EXPECT_EQ(MessengerDateTimeToText(Local(2024, 3, 5, 14, 7, 3, 45)), "2024-03-05T05:07:03.045Z");
    EXPECT_EQ(MessengerDateTimeToText(Local(2024, 3, 5, 14, 7, 3, 700)), "2024-03-05T05:07:03.700Z");
    // Eight in the morning in Seoul is still the previous day in UTC, so the date has to move
    // along with the hour.
    EXPECT_EQ(MessengerDateTimeToText(Local(2024, 3, 5, 8, 0, 0, 0)), "2024-03-04T23:00:00.000Z");
    EXPECT_EQ(MessengerDateTimeToJson(Local(2024, 3, 5, 8, 0, 0, 999)), TJson("2024-03-04T23:00:00.999Z"));
}

TEST(MessengerDateTime, ReadsEveryForm) {
    struct Case {
        TJson Value;
        TDateTime Expected;
    };
    // The digits after the point are a count of milliseconds, not a decimal fraction: ".7" is 7
    // ms, ".45" is 45 ms and ".700" is 700 ms. "/Date(n)/" counts milliseconds from 1970 in UTC,
    // so 0 is nine o'clock in Seoul. A bare number is taken as the date-time value itself, without
    // a zone shift, and null or an empty text gives 0.
    const Case cases[] = {
        {"2024-03-05T05:07:03.7Z", Local(2024, 3, 5, 14, 7, 3, 7)},
        {"2024-03-05T05:07:03.700Z", Local(2024, 3, 5, 14, 7, 3, 700)},
        {"2024-03-05T05:07:03.45Z", Local(2024, 3, 5, 14, 7, 3, 45)},
        {"2024-03-05T05:07:03Z", Local(2024, 3, 5, 14, 7, 3)},
        {"2024-03-05T14:07:03.5+09:00", Local(2024, 3, 5, 14, 7, 3, 5)},
        {"/Date(0)/", Local(1970, 1, 1, 9, 0, 0)},
        {"/Date(1709615223007)/", Local(2024, 3, 5, 14, 7, 3, 7)},
        {45356.5, 45356.5},
        {nullptr, 0.0},
        {"", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.dump());
        // The values count days, so this tolerance is a tenth of a millisecond: wide enough for
        // floating-point noise, narrow enough to tell 7 ms from 8 ms.
        EXPECT_NEAR(JsonToMessengerDateTime(c.Value), c.Expected, 0.0001 / 86400.0);
    }
    EXPECT_THROW(JsonToMessengerDateTime("yesterday"), EJsonConversion);
    // Times the writer could not put back as a readable text are refused like any wrong element.
    EXPECT_THROW(JsonToMessengerDateTime(5000000000.0), EJsonConversion);
    // Day 0 is 30 December 1899, so 700000 days earlier falls before year 1.
    EXPECT_THROW(JsonToMessengerDateTime(-700000.0), EJsonConversion);
    EXPECT_THROW(JsonToMessengerDateTime("/Date(-99999999999999999)/"), EJsonConversion);
    EXPECT_THROW(JsonToMessengerDateTime(TJson::array()), EJsonConversion);
}

TEST(MessengerDateTime, RoundTripKeepsMilliseconds) {
    // One, two and three digits, so that a lost leading zero would show. The 999 in the last
    // second of the year would land in the next year if it were rounded up.
    for (int ms : {0, 7, 45, 700, 999}) {
        const TDateTime t = Local(2023, 12, 31, 23, 59, 59, ms);
        EXPECT_NEAR(JsonToMessengerDateTime(MessengerDateTimeToJson(t)), t, 0.0001 / 86400.0) << ms;
    }
}

// --- records ---

TEST(MessengerMsgType, TextsAndOrdinals) {
    EXPECT_EQ(MessengerMsgTypeText(TMessengerMsgType::mtMarketConditions), "시황");
    EXPECT_EQ(MessengerBriefingText(TMessengerMsgType::mtExpert), "파트너 브리핑");
    EXPECT_EQ(MessengerMsgTypeText(TMessengerMsgType::mtNone), "");
    TMessengerMsgInfo info;
    // An ordinal outside the known types becomes mtNone instead of being cast to a meaningless
    // value.
    info.FromJA(TJson::array({1, "2024-03-05T05:07:03.0Z", "cp", "ch", 9}));
    EXPECT_EQ(info.MsgType, TMessengerMsgType::mtNone);
}

TEST(MessengerMsgInfo, ShortArrays) {
    TMessengerMsgInfo info;
    info.FromJA(InfoJA(5, "2024-03-05T05:07:03.0Z", "cp", "ch"));
    EXPECT_EQ(info.CpName, "회사");
    EXPECT_EQ(info.ChName, "전문가");
    EXPECT_EQ(info.MsgType, TMessengerMsgType::mtExpert);

    // The names are taken only as a pair: with six elements the company name is present, yet both
    // come out empty. The same record held names from the read above, so this also shows that they
    // are reset and not left over.
    for (size_t n : {5u, 6u}) {
        TJson ja = InfoJA(5, "2024-03-05T05:07:03.0Z", "cp", "ch");
        ja.erase(ja.begin() + static_cast<long>(n), ja.end());
        info.FromJA(ja);
        EXPECT_EQ(info.MsgId, 5);
        EXPECT_EQ(info.CpId, "cp");
        EXPECT_EQ(info.CpName, "") << n;
        EXPECT_EQ(info.ChName, "") << n;
    }
    // Four elements are below the minimum, and the record is emptied rather than kept: the id goes
    // from 5 to 0.
    info.FromJA(TJson::array({5, "2024-03-05T05:07:03.0Z", "cp", "ch"}));
    EXPECT_EQ(info.MsgId, 0);
    EXPECT_EQ(info.CpId, "");
    info.FromJA(nullptr);
    EXPECT_EQ(info.ChId, "");
}

TEST(MessengerMsgInfo, IdsAndTextsAsTheServerSendsThem) {
    TMessengerMsgInfo info;
    // A number where a text belongs is taken as its text; a large id keeps its 64 bits.
    info.FromJA(TJson::array({uint64_t(9007199254740993ULL), "2024-03-05T05:07:03.0Z", 1234, true, 0}));
    EXPECT_EQ(info.MsgId, 9007199254740993LL);
    EXPECT_EQ(info.CpId, "1234");
    EXPECT_EQ(info.ChId, "true");
    EXPECT_THROW(info.FromJA(TJson::array({1, "2024-03-05", TJson::object(), "ch", 0})), EJsonConversion);
}

TEST(MessengerMsg, RoundTrip) {
    TMessengerMsg m;
    m.FromJA(MsgJA(42, "2024-03-05T05:07:03.7Z"));
    EXPECT_EQ(m.InfoData.MsgId, 42);
    EXPECT_EQ(m.MsgData.Body, "<p>본문</p>");
    EXPECT_EQ(m.OGTagData.ImageHeight, 480);
    EXPECT_EQ(m.ImageData.ImageUrl, "https://x/a.png");
    EXPECT_TRUE(m.PDFData.IsIntLink);
    // Written back with the fraction in three digits: the same 7 ms.
    EXPECT_EQ(m.ToJA(), MsgJA(42, "2024-03-05T05:07:03.007Z"));

    TMessengerMsg copy;
    // The text form has to carry everything the array form does, so the copy is compared through
    // ToJA, which covers all five parts at once.
    copy.FromJAText(m.ToJson());
    EXPECT_EQ(copy.ToJA(), m.ToJA());
    // Passing false gives the indented form with line breaks; the default is the one-line text.
    EXPECT_NE(m.ToJson(false).find('\n'), std::string::npos);
}

TEST(MessengerMsg, IdsBeyond32BitsSurviveEveryForm) {
    // The server's ids pass 2^31; a cut id would name another message or none.
    for (const int64_t id : {int64_t(2147483648LL), int64_t(4294967301LL), int64_t(9007199254740993LL)}) {
        SCOPED_TRACE(id);
        TMessengerMsg m;
        m.FromJA(MsgJA(id, "2024-03-05T05:07:03.007Z"));
        EXPECT_EQ(m.InfoData.MsgId, id);
        const std::string page = m.ToJson();  // what a chat page is handed
        // The bracket and the comma pin the id down as a complete, unquoted first element, so a
        // shortened or rewritten number would not match.
        EXPECT_NE(page.find("[" + std::to_string(id) + ","), std::string::npos) << page;
        TMessengerMsg back;
        back.FromJAText(page);
        EXPECT_EQ(back.InfoData.MsgId, id);

        TMessengerMsgDeleteReq req;
        req.CpId = "cp";
        req.ChId = "ch";
        req.MsgId = id;
        TMessengerMsgDeleteResp resp;
        // The request's text is read straight back as a response, which works because both use the
        // same order: CpId, ChId, MsgId.
        resp.FromJA(ParseJson(req.ToJson()));
        EXPECT_EQ(resp.MsgId, id);

        TMessengerMsgItemsCore cache;
        cache.AddOrUpdate(m);
        cache.Delete(resp.CpId, resp.ChId, resp.MsgId);
        // The count is what proves the removal, since Delete returns true for an id it does not
        // find as well.
        EXPECT_EQ(cache.Count("cp", "ch"), 0u);
    }
}

TEST(MessengerMsg, MissingAndShortParts) {
    TJson ja = MsgJA(42, "2024-03-05T05:07:03.7Z");
    ja.erase(4);  // no PDF part
    TMessengerMsg m;
    m.FromJA(ja);
    EXPECT_EQ(m.InfoData.MsgId, 42);
    EXPECT_EQ(m.PDFData.URL, "");
    EXPECT_EQ(m.ToJA().size(), 5u);  // the writer always writes all five

    ja[2] = nullptr;  // a null part is an empty part
    m.FromJA(ja);
    EXPECT_EQ(m.OGTagData.URL, "");
    EXPECT_EQ(m.ImageData.ImageUrl, "https://x/a.png");

    ja.erase(3);  // three parts: the message stays empty
    m.FromJA(ja);
    // The record held id 42 before, so 0 shows that a message with too few parts empties it
    // instead of leaving the old content.
    EXPECT_EQ(m.InfoData.MsgId, 0);

    TJson wrong = MsgJA(1, "2024-03-05T05:07:03.7Z");
    // A missing or null part is tolerated, but a part of the wrong kind is an error.
    wrong[0] = "not a part";
    EXPECT_THROW(m.FromJA(wrong), EJsonConversion);

    TMessengerMsgPDFData pdf;
    // Unlike the info record, a short PDF array is used as far as it goes, and the remaining
    // fields get their empty values.
    pdf.FromJA(TJson::array({"https://x/b.pdf", "제목"}));
    EXPECT_EQ(pdf.URL, "https://x/b.pdf");
    EXPECT_EQ(pdf.FileName, "");
    EXPECT_FALSE(pdf.IsIntLink);
    EXPECT_EQ(pdf.ImgURL, "");

    m.FromJA(MsgJA(3, "2024-03-05T05:07:03.7Z"));
    // Had the text been parsed, its single part would have emptied the record as three parts did
    // above. The id staying 3 shows that a text not starting with the bracket is turned away
    // before that.
    m.FromJAText(" [1]");  // not an array text: unchanged
    EXPECT_EQ(m.InfoData.MsgId, 3);
}

TEST(MessengerMsgRequests, ShortArraysLeaveTheRecord) {
    TMessengerMsgDeleteResp del;
    del.FromJA(TJson::array({"cp", "ch", uint64_t(5000000000ULL)}));
    EXPECT_EQ(del.CpId, "cp");
    EXPECT_EQ(del.MsgId, 5000000000LL);  // beyond 32 bits: still the id the cache holds
    EXPECT_EQ(del.ToJA(), TJson::array({"cp", "ch", 5000000000LL}));
    // Too few elements leave this record as it was, the opposite of the info record, which empties
    // itself. A caller reusing one object therefore still sees the previous ids.
    del.FromJA(TJson::array({"x", "y"}));
    EXPECT_EQ(del.CpId, "cp");
    EXPECT_EQ(del.MsgId, 5000000000LL);

    TMessengerMsgListReq req;
    req.FromJA(TJson::array({"cp", "ch", "2024-03-05T05:07:03.0Z"}));
    EXPECT_EQ(req.ToJA(), TJson::array({"cp", "ch", "2024-03-05T05:07:03.000Z"}));
    req.FromJA(TJson::array({"a"}));
    EXPECT_EQ(req.CpId, "cp");

    TMessengerMsgFileUploadResp resp;
    // The original request is nested as the first element, followed by the stored file name and
    // its address.
    resp.FromJA(
        std::string(R"([["cp","ch","2024-03-05T05:07:03.0Z","a.png"],"a_1.png","https://x/a_1.png"])"));
    EXPECT_EQ(resp.Req.FileName, "a.png");
    EXPECT_EQ(resp.Req.TimeStamp, Local(2024, 3, 5, 14, 7, 3));
    EXPECT_EQ(resp.URL, "https://x/a_1.png");
    // Neither an object nor an array that is too short throws; the values read before both
    // survive.
    resp.FromJA(std::string(R"({"a":1})"));
    resp.FromJA(std::string(R"(["x"])"));
    EXPECT_EQ(resp.FileName, "a_1.png");
    EXPECT_EQ(resp.ToJA()[0], TJson::parse(R"(["cp","ch","2024-03-05T05:07:03.000Z","a.png"])"));
}

// --- the message cache ---

class MessengerMsgCacheTest : public testing::Test {
  protected:
    // A cache of its own for each test, apart from the process-wide one, so nothing needs
    // clearing.
    TMessengerMsgItemsCore Cache;
};

TEST_F(MessengerMsgCacheTest, SameIdReplaces) {
    TMessengerMsg first = Msg(7, Local(2024, 3, 5, 9, 0, 0));
    TMessengerMsg later = first;
    later.MsgData.Title = "later";
    Cache.AddOrUpdate(first);
    Cache.AddOrUpdate(later);
    // The key includes the channel, so the same id in another channel is a separate message and
    // does not replace this one.
    Cache.AddOrUpdate(Msg(7, Local(2024, 3, 5, 9, 0, 0), "cp", "other"));  // another channel
    ASSERT_EQ(Cache.Count("cp", "ch"), 1u);
    EXPECT_EQ(Cache.GetMsgArray("cp", "ch", true)[0].MsgData.Title, "later");
    EXPECT_EQ(Cache.Count("cp", "other"), 1u);
}

TEST_F(MessengerMsgCacheTest, Delete) {
    Cache.AddOrUpdate(Msg(1, Local(2024, 3, 5, 9, 0, 0)));
    Cache.AddOrUpdate(Msg(2, Local(2024, 3, 5, 9, 1, 0)));
    EXPECT_TRUE(Cache.Delete("cp", "ch", 1));
    EXPECT_EQ(Ids(Cache.GetMsgArray("cp", "ch", true)), (std::vector<int64_t>{2}));
    // The result is true although nothing was removed, so it cannot be used to learn whether the
    // id was cached.
    EXPECT_TRUE(Cache.Delete("cp", "ch", 99));
    EXPECT_EQ(Cache.Count("cp", "ch"), 1u);
    EXPECT_FALSE(Cache.HasChannel("new", ""));
    EXPECT_TRUE(Cache.Delete("new", "", 1));  // an unknown channel is left behind, empty
    EXPECT_TRUE(Cache.HasChannel("new", ""));
    EXPECT_EQ(Cache.Count("new", ""), 0u);
}

TEST_F(MessengerMsgCacheTest, Walks) {
    // Ids and times in different orders, so that the two sort keys give different walks.
    Cache.AddOrUpdate(Msg(3, Local(2024, 3, 4, 10, 0, 0)));
    Cache.AddOrUpdate(Msg(1, Local(2024, 3, 5, 11, 0, 0)));
    Cache.AddOrUpdate(Msg(2, Local(2024, 3, 6, 12, 0, 0)));

    std::vector<int64_t> seen;
    auto collect = [&](const std::string&, const std::string&, const TMessengerMsg& m, bool&) {
        seen.push_back(m.InfoData.MsgId);
    };
    // The unbounded walk goes by id, whereas GetMsgArray further down sorts by time. With these
    // messages that is 1, 2, 3 against 3, 1, 2.
    Cache.Iterate("cp", "ch", true, collect);
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));
    seen.clear();
    Cache.Iterate("cp", "ch", false, collect);
    EXPECT_EQ(seen, (std::vector<int64_t>{3, 2, 1}));

    seen.clear();
    Cache.Iterate("cp", "ch", false,
                  [&](const std::string&, const std::string&, const TMessengerMsg& m, bool& stop) {
                      seen.push_back(m.InfoData.MsgId);
                      stop = true;
                  });
    EXPECT_EQ(seen, (std::vector<int64_t>{3}));

    // Day-bounded: descending yields the messages from the day on; ascending stops at once when the
    // oldest is earlier than the day.
    seen.clear();
    // This walk goes by time: message 2 of 6 March, then 1 of 5 March, then 3 of 4 March, which is
    // before the day and ends it. Walked by id it would have met 3 first.
    Cache.Iterate("cp", "ch", Local(2024, 3, 5, 0, 0, 0), false, collect);
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 1}));
    seen.clear();
    Cache.Iterate("cp", "ch", Local(2024, 3, 5, 0, 0, 0), true, collect);
    EXPECT_TRUE(seen.empty());

    EXPECT_EQ(Ids(Cache.GetMsgArray("cp", "ch", true)), (std::vector<int64_t>{3, 1, 2}));
    EXPECT_EQ(Ids(Cache.GetMsgArray("cp", "ch", false)), (std::vector<int64_t>{2, 1, 3}));
    EXPECT_TRUE(Cache.GetMsgArray("none", "ch", true).empty());
}

TEST_F(MessengerMsgCacheTest, CallbacksMayUseTheCache) {
    Cache.AddOrUpdate(Msg(1, Local(2024, 3, 5, 9, 0, 0)));
    // The callback deletes the message it is given and adds one with the id raised by 10. The
    // result is 11 alone, so the walk does not go on to the entry added meanwhile, which would
    // have produced 21.
    Cache.Iterate("cp", "ch", true,
                  [&](const std::string& cp, const std::string& ch, const TMessengerMsg& m, bool&) {
                      Cache.Delete(cp, ch, m.InfoData.MsgId);
                      Cache.AddOrUpdate(Msg(m.InfoData.MsgId + 10, Local(2024, 3, 5, 9, 0, 0)));
                  });
    EXPECT_EQ(Ids(Cache.GetMsgArray("cp", "ch", true)), (std::vector<int64_t>{11}));

    size_t size = 0;
    // Hands over the channel's whole dictionary rather than its messages one by one; its entries
    // are found by the text that MessengerMsgKey builds.
    Cache.IterateMsgDic("cp", "ch", [&](const std::string&, const std::string&, TMessengerMsgDic& dic) {
        size = dic.size();
        EXPECT_EQ(dic.count(MessengerMsgKey("cp", "ch", 11)), 1u);
    });
    EXPECT_EQ(size, 1u);
    // Each part is followed by its own bar, even when it is empty. So "a" with an empty channel
    // gives "a||5|", which cannot be confused with "|a|5|" for the reverse.
    EXPECT_EQ(MessengerMsgKey("a", "", 5), "a||5|");
}

TEST(MessengerMsgCache, ProcessWide) {
    EXPECT_EQ(&GetMessengerMsgItemsCore(), &GetMessengerMsgItemsCore());
}
