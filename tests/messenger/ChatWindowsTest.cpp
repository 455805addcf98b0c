// The way to the chat windows: by the window catalogue's chat row, keyed by the channel, with the
// mode, the type and the channel as arguments; without a row a request only goes to the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Kit.h"
#include "messenger/MessengerCore.h"
#include "uikit/FormCatalogue.h"

using namespace varnok;

TEST(ChatWindows, WithoutAChatRowARequestIsLoggedAndNoWindowShows) {
    testkit::LogCapture log;
    const TCPExpertData data = TCPExpertData::Create("c1", "", "", "회사1", "icon");
    ShowMsgForm(false, TMessengerMsgType::mtMarketConditions, data);
    EXPECT_EQ(log.Count("MsgFormCore.ShowForm|" +
                        MessengerMsgTypeText(TMessengerMsgType::mtMarketConditions) + "|c1|"),
              1)
        << testing::PrintToString(log.Lines());
    EXPECT_FALSE(IsMsgFormShowing(data));
}

TEST(ChatWindows, TheChatRowOpensTheChannelsWindowWithItsArguments) {
    std::vector<std::pair<std::string, TJson>> opened;
    TFormRow row{.Action = kShowMsgFormAction, .Keyed = true};
    row.Open = [&](const std::string& AKey, const TJson& AArgs) -> QWidget* {
        opened.emplace_back(AKey, AArgs);
        return nullptr;
    };
    row.FormIfAny = [](const std::string&) -> QWidget* { return nullptr; };
    row.Holds = [](const QWidget*) { return false; };
    FormCatalogue().Add(std::move(row));

    testkit::LogCapture log;
    const TCPExpertData expert = TCPExpertData::Create("", "e1", "나파트", "", "icon1");
    ShowMsgForm(true, TMessengerMsgType::mtExpert, expert);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "|e1|");
    EXPECT_EQ(opened[0].second["AdminMode"], true);
    EXPECT_EQ(opened[0].second["MsgType"], 1);
    TCPExpertData back;
    ASSERT_TRUE(back.FromJA(opened[0].second["Data"]));
    EXPECT_TRUE(back.IsSame(expert));
    EXPECT_EQ(back.IconLink, "icon1");
    EXPECT_EQ(log.Count("MsgFormCore.ShowForm"), 0);
    EXPECT_FALSE(IsMsgFormShowing(expert)) << "the row finds no window";
}
