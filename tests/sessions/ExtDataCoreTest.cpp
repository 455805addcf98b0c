// The content server's data files: the advertisement file's text form, and fetching it from the local
// content server (CP949, other answers than 200, a slow server, no server).
#include <gtest/gtest.h>

#include <QTimer>
#include <string>
#include <vector>

#include "datastore/DataItems.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/ExtDataCore.h"

using namespace varnok;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

namespace {

// Checks how the text of the data files becomes records of process-wide lists, first with text
// handed straight to ProcessText, then with a file fetched over HTTP from a local server. Ad
// copies the three compared fields of a record, so that a whole list can be checked with one
// EXPECT_EQ. The lists outlive a TExtDataCore, so the tests that fill them clear them before and
// after. Request works asynchronously: its outcome, a callback or a line under "Exception",
// appears only while events are processed.
struct Ad {
    std::string Id, ImageURL, Link;
    bool operator==(const Ad& A) const { return Id == A.Id && ImageURL == A.ImageURL && Link == A.Link; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Ad.
// Without it a failed comparison would print the raw bytes of the structs.
std::ostream& operator<<(std::ostream& AOut, const Ad& A) {
    return AOut << "{" << A.Id << ", " << A.ImageURL << ", " << A.Link << "}";
}

// Keeps the order of Records(), so a comparison with the result checks the order of the records as
// well as their fields.
std::vector<Ad> Ads() {
    std::vector<Ad> ads;
    for (const auto& r : PcAdItems().Records()) ads.push_back({r.Id, r.ImageURL, r.Link});
    return ads;
}

struct ParseCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char* Name;
    std::string Text;
    std::vector<Ad> Expected;
};

class PcAdParseTest : public testing::TestWithParam<ParseCase> {
  protected:
    // ProcessText adds to what is already in the list, so a record left by another test would turn
    // up in the comparison.
    void SetUp() override { PcAdItems().Clear(true); }
    void TearDown() override { PcAdItems().Clear(true); }
};

TEST_P(PcAdParseTest, BlocksAndNames) {
    TExtDataCore core;
    core.ProcessText(TExtDataType::dtPcAds, GetParam().Text);
    EXPECT_EQ(Ads(), GetParam().Expected);
}

// CR LF CR LF ends a block and a block yields one record, in which a field without a line of its
// own stays empty. "ID = 7" shows the limit of trimming: its name is "ID " with a blank, which
// matches nothing, yet the block still yields a record, with an empty id. An empty text yields no
// record.
INSTANTIATE_TEST_SUITE_P(
    ExtDataCore, PcAdParseTest,
    testing::Values(
        ParseCase{"ThreeBlocks",
                  "ID=A\r\nIMAGE=ia\r\nLINK=la\r\n\r\nID=B\r\nIMAGE=ib\r\nLINK=lb\r\n\r\nID=C\r\nIMAGE="
                  "ic\r\nLINK=lc\r\n",
                  {{"A", "ia", "la"}, {"B", "ib", "lb"}, {"C", "ic", "lc"}}},
        // Two empty lines leave a line break before the next block, three an empty part.
        ParseCase{"ExtraEmptyLines",
                  "ID=A\r\n\r\n\r\nID=B\r\n\r\n\r\n\r\nID=C",
                  {{"A", "", ""}, {"B", "", ""}, {"C", "", ""}}},
        ParseCase{"LeadingBlankLinesAndBlanks", "\r\n\r\n  ID=A\r\nLINK=la  \r\n", {{"A", "", "la"}}},
        // Without CR LF CR LF the whole file is one block: its first lines of each name count.
        ParseCase{"LineFeedsOnly", "ID=A\nIMAGE=ia\n\nID=B\nIMAGE=ib\n", {{"A", "ia", ""}}},
        ParseCase{"NamesWithoutCase", "id=7\r\nImage=x\r\nlInK=y", {{"7", "x", "y"}}},
        ParseCase{"BlanksAroundTheNameMakeAnotherName", "ID = 7\r\nIMAGE=x", {{"", "x", ""}}},
        ParseCase{"OnlyTheFirstEqualsSign",
                  "ID=1\r\nLINK=http://h/ad.html?id=1&from=pc",
                  {{"1", "", "http://h/ad.html?id=1&from=pc"}}},
        ParseCase{"LinesWithoutEqualsSignIgnored", "광고\r\nID=광고1\r\nTITLE=제목", {{"광고1", "", ""}}},
        ParseCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<ParseCase>& AInfo) { return std::string(AInfo.param.Name); });

// A later file is merged by id: B goes from image 1 to image 2 in its old position, and A stays
// although the second text does not name it.
TEST(ExtDataCore, AdvertisementsAreOnlyAddedOrUpdated) {
    PcAdItems().Clear(true);
    TExtDataCore core;
    core.ProcessText(TExtDataType::dtPcAds, "ID=A\r\nIMAGE=1\r\n\r\nID=B\r\nIMAGE=1");
    core.ProcessText(TExtDataType::dtPcAds, "ID=B\r\nIMAGE=2");
    EXPECT_EQ(Ads(), (std::vector<Ad>{{"A", "1", ""}, {"B", "2", ""}}));
    PcAdItems().Clear(true);
}

TEST(ExtDataCore, ExpertCodesFile) {
    ExpertsCodes().clear();
    TExtDataCore core;
    core.ProcessText(TExtDataType::dtExtraExpertCodes, "expertscodes=e1,e2,,e3\r\nOther=x");
    // "e1,e2,,e3" splits into four parts; the empty one is dropped, which leaves three codes.
    EXPECT_EQ(ExpertsCodes().size(), 3u);
    EXPECT_EQ(ExpertsCodes().count("e2"), 1u);
    ExpertsCodes().clear();
}

TEST(ExtDataCore, NothingRecordedBeforeTheFirstRequest) {
    TExtDataCore core;
    EXPECT_TRUE(core.IsFirstTime(TExtDataType::dtPcAds));
    // The largest signed 32-bit number stands for "no request yet", so a caller comparing it with
    // a waiting time finds the file overdue.
    EXPECT_EQ(core.ElpasedSec(TExtDataType::dtPcAds), 2147483647);
}

TEST(ExtDataCore, AddressesOfTheDataFiles) {
    MySettings().JO()["Servers"]["ContentServer"] = "content.local:8080";
    // The host and port come from the settings at the time of the call; the scheme, the folder and
    // the file name are added to them.
    EXPECT_EQ(TExtDataCore::DataFileURL(TExtDataType::dtPcAds),
              "http://content.local:8080/Varnok/DataFiles/PcAD.ini");
    EXPECT_EQ(TExtDataCore::FileName(TExtDataType::dtTopPicks), "TopStock.ini");
    EXPECT_EQ(TExtDataCore::FileName(TExtDataType::dtStockComp), "StockComp.ini");
}

// ---- against the local content server ----

class ExtDataCoreServerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose free ports, so runs side by side do not collide. The real
        // port is known only after the start, hence the fatal assertion before Port() is read.
        ASSERT_TRUE(Server.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Server.Output();
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(Server.Port());
        PcAdItems().Clear(true);
    }
    void TearDown() override { PcAdItems().Clear(true); }

    // The lines logged under "Exception".
    std::vector<std::string> Exceptions() const {
        std::vector<std::string> lines;
        for (const auto& line : Log.Lines())
            if (line.rfind("Exception>", 0) == 0) lines.push_back(line.substr(10));
        return lines;
    }

    TJson Control(const TJson& ARequest) { return Server.Control(ARequest); }

    // Requests the advertisement file and waits until it is done or AWaitMs have passed.
    void RequestPcAds(TExtDataCore& ACore, int AWaitMs = 5000) {
        Done = 0;
        ACore.Request(TExtDataType::dtPcAds, [this](TExtDataType AType) {
            EXPECT_EQ(AType, TExtDataType::dtPcAds);
            ++Done;
        });
        // Either outcome ends the wait, and so does the time limit, which is not reported here:
        // callers have to check Done and Exceptions() themselves. A line already under "Exception"
        // ends the wait at once.
        ProcessEventsUntil([this] { return Done > 0 || !Exceptions().empty(); }, AWaitMs);
    }

    testkit::LogCapture Log;
    testkit::LocalServer Server;
    // Callbacks received for the current request; it stays 0 when the request fails or times out.
    int Done = 0;
};

TEST_F(ExtDataCoreServerTest, ReadsTheServersAdvertisementFile) {
    TExtDataCore core;
    RequestPcAds(core);
    ASSERT_EQ(Done, 1);
    const std::string base = "http://127.0.0.1:" + std::to_string(Server.Port());
    const std::vector<Ad> ads = Ads();
    ASSERT_EQ(ads.size(), 3u);
    EXPECT_EQ(ads[0], (Ad{"AD001", base + "/Varnok/DataFiles/ads/AD001.png",
                          base + "/fixtures/ad.html?id=AD001&from=pc"}));
    EXPECT_EQ(ads[2].Id, "AD003");
    EXPECT_FALSE(core.IsFirstTime(TExtDataType::dtPcAds));
    // One second is allowed because the request and this check may fall on two sides of a second's
    // boundary.
    EXPECT_LE(core.ElpasedSec(TExtDataType::dtPcAds), 1);
    EXPECT_TRUE(Exceptions().empty());

    // Every request has its own address (the time as a day number), with the cache-defeating headers.
    TJson request;
    const TJson answer = Control({{"op", "requests"}});
    for (const auto& r : answer["requests"])
        if (JO::S(r, "path").rfind("/Varnok/DataFiles/", 0) == 0) {
            EXPECT_TRUE(request.is_null()) << "one request only";
            request = r;
        }
    ASSERT_TRUE(request.is_object());
    const std::string path = JO::S(request, "path");
    EXPECT_EQ(path.rfind("/Varnok/DataFiles/PcAD.ini?", 0), 0u) << path;
    // The number moves with the clock, so only a lower bound can be checked.
    EXPECT_GT(std::stod(path.substr(path.find('?') + 1)), 40000.0);
    const TJson headers = request["headers"];
    EXPECT_EQ(JO::S(headers, "Pragma"), "no-cache");
    EXPECT_EQ(JO::S(headers, "Expires"), "0");
}

TEST_F(ExtDataCoreServerTest, KoreanTextOfTheAnsiFile) {
    Control({{"op", "file"},
             {"name", "PcAD.ini"},
             {"text", "ID=광고01\r\nIMAGE=http://h/그림.png\r\nLINK=http://h/?q=한글\r\n"}});
    TExtDataCore core;
    RequestPcAds(core);
    ASSERT_EQ(Done, 1);
    // The records compare equal to UTF-8 literals, so the text was converted from the file's
    // encoding on the way in.
    EXPECT_EQ(Ads(), (std::vector<Ad>{{"광고01", "http://h/그림.png", "http://h/?q=한글"}}));
}

TEST_F(ExtDataCoreServerTest, OtherAnswerThan200IsAnEmptyFile) {
    Control({{"op", "status"}, {"path", "/Varnok/DataFiles/PcAD.ini"}, {"code", 404}});
    TExtDataCore core;
    RequestPcAds(core);
    // A 404 is still an answer: the callback runs and the request is recorded, unlike a time-out
    // or a refused connection, which leave IsFirstTime true.
    EXPECT_EQ(Done, 1);
    EXPECT_TRUE(Ads().empty());
    EXPECT_FALSE(core.IsFirstTime(TExtDataType::dtPcAds));
    EXPECT_TRUE(Exceptions().empty());
}

// A slow server neither holds up the loop nor applies a late answer.
TEST_F(ExtDataCoreServerTest, SlowServerTimesOut) {
    Control({{"op", "delay"}, {"path", "/Varnok/DataFiles/PcAD.ini"}, {"ms", 1200}});
    TExtDataCore core;
    // Well below the server's delay of 1200 ms, so the time-out has to come first.
    core.TimeoutMs = 200;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    core.Request(TExtDataType::dtPcAds, [this](TExtDataType) { ++Done; });
    // Returned at once: nothing settled inside the call, and the loop runs on until the time-out.
    EXPECT_TRUE(Exceptions().empty());
    // The ticker can fire only when events are processed, so 0 shows that Request ran no event
    // loop of its own.
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(ProcessEventsUntil([this] { return !Exceptions().empty(); }, 3000));
    EXPECT_NE(Exceptions()[0].find("TExtDataCore.Request|"), std::string::npos) << Exceptions()[0];
    // Settled by the time-out, not by an answer.
    EXPECT_NE(Exceptions()[0].find("time-out after 200 ms"), std::string::npos) << Exceptions()[0];
    EXPECT_GT(ticks, 0);
    // The late answer changes nothing.
    RunEventsFor(1500);
    EXPECT_EQ(Done, 0);
    EXPECT_TRUE(Ads().empty());
    EXPECT_TRUE(core.IsFirstTime(TExtDataType::dtPcAds));
}

TEST_F(ExtDataCoreServerTest, NoServerIsLoggedAndRecordsNothing) {
    // Replaces the address set in SetUp with a port nobody listens on, so the connection attempt
    // itself fails.
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
    TExtDataCore core;
    RequestPcAds(core);
    EXPECT_EQ(Done, 0);
    ASSERT_EQ(Exceptions().size(), 1u);
    EXPECT_NE(Exceptions()[0].find("TExtDataCore.Request|"), std::string::npos);
    EXPECT_TRUE(core.IsFirstTime(TExtDataType::dtPcAds));
    EXPECT_EQ(core.ElpasedSec(TExtDataType::dtPcAds), 2147483647);
}

}  // namespace
