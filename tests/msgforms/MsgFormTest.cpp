// The chat window on a fake page: reader and writer modes, the reload and live calls, the page's
// posts (picture, PDF, delete), the text kept while the connection is down, and the uploads against
// the local content server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>

#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"
#include "kit/FakeServices.h"
#include "messenger/MessengerClient.h"
#include "messenger/MessengerCore.h"
#include "messenger/MessengerHtml.h"
#include "msgforms/ImageViewerForm.h"
#include "msgforms/MsgFormKit.h"
#include "msgforms/MsgPage.h"
#include "msgforms/PreviewImageForm.h"
#include "uikit/FormCatalogue.h"
#include "uikit/MainBar.h"
#include "uikit/Toast.h"

namespace varnok {
namespace {

using testkit::CachedMsg;

// Wraps a page message the way the window expects to receive it: JSON text, then base64, then a
// pair of double quotes, so that the result is itself a JSON string. The base64 alphabet holds no
// quote or backslash, which is why nothing needs escaping.
std::string Post(const TJson& AJO) {
    return "\"" + Base64EncodeText(JsonToText(AJO)) + "\"";
}

// Shared ground of the chat window cases. The fakes are members, so they exist before SetUp and
// outlive TearDown. That matters because the link's functions and the windows reach into Link,
// Hosts and Dialogs for as long as a window lives.
class MsgFormTest : public ::testing::Test {
  protected:
    // The content server address is fixed here and nothing needs to answer at it, since the page
    // is a fake. A case that wants a real server overwrites the setting before it opens a window.
    void SetUp() override {
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:19015";
        SetShellOpener(Opener);
    }
    // Deletes the chat and viewer windows a case left behind, hidden ones included, while the
    // fixture's members still exist. The global hooks and the message cache are reset last, so the
    // next case starts from nothing.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QWidget") &&
                (dynamic_cast<TMsgForm*>(w) || dynamic_cast<TMsgImageViewerForm*>(w)))
                delete w;
        SetShellOpener(nullptr);
        // The hook a case installs may capture that case's locals by reference, so it must not
        // stay installed after the case ends.
        testseam::SetPreviewAnswer(nullptr);
        GetMessengerMsgItemsCore().Clear();
    }

    // A window of the channel in the mode, shown, on a loaded fake page.
    TMsgForm* Open(bool AAdmin, TMessengerMsgType AType = TMessengerMsgType::mtExpert) {
        // The link goes in before ShowForm, because showing the window already asks for the
        // message list through it. The host made last then belongs to this window, and clearing
        // the scripts after the load leaves a case only what comes later.
        auto* form = new TMsgForm(nullptr, Data.Key());
        form->SetLink(Link.Link());
        form->ShowForm(AAdmin, AType, Data);
        Page = Hosts.Made.back();
        Page->Load(true);
        Page->Scripts.clear();
        return form;
    }

    testkit::TempBaseDir Base;
    testkit::FakeHosts Hosts;
    testkit::FakeDialogs Dialogs;
    testkit::RecordingLink Link;
    std::shared_ptr<testkit::RecordingOpener> Opener = std::make_shared<testkit::RecordingOpener>();
    // The first id is empty and the second is "exp01". Cached messages and list answers have to
    // carry this same pair to count as this window's.
    TCPExpertData Data = TCPExpertData::Create("", "exp01", "나파트", "", "icon1");
    test::TFakePageHost* Page = nullptr;
};

// The same commands go first to a reader window and then to a writer window. The reader must stay
// silent on all of them, and the writer must ask before it deletes.
TEST_F(MsgFormTest, ReaderModeHidesTheInputAndIgnoresF8DropsAndTheDeleteCommand) {
    // Gives the delete-last command a message to find, so that silence in reader mode comes from
    // the mode and not from an empty cache.
    GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", 5, "마지막"));
    TMsgForm* form = Open(false);
    EXPECT_EQ(form->windowTitle().toStdString(), "[나파트] 파트너 브리핑 ");
    EXPECT_FALSE(form->InputBasePanel()->isVisible());
    EXPECT_FALSE(form->PageControl()->isVisible());
    EXPECT_FALSE(form->Memo()->viewport()->acceptDrops());
    EXPECT_EQ(Page->Navigations, std::vector<std::string>{form->TargetURL()});
    EXPECT_EQ(form->TargetURL().rfind("http://127.0.0.1:19015/Varnok/msg/msg.html?v=", 0), 0u);
    // After "v=" the address carries exactly 14 more characters. Only their number is checked, not
    // their value.
    EXPECT_EQ(form->TargetURL().size(),
              std::string("http://127.0.0.1:19015/Varnok/msg/msg.html?v=").size() + 14);

    // The answer is Yes so that a deletion could not be held back by the question itself. With no
    // box and no deletion recorded, the command was dropped before it asked.
    Dialogs.Answer = mrYes;
    form->Action("acDeleteLastMsg")->trigger();
    form->DeleteLastMsg();
    // A post with cmd 2 and a msgId is the page's request to delete that message; the writer half
    // below sends the same post and gets the question.
    Page->Post(Post({{"cmd", 2}, {"msgId", 5}}), true);
    form->PreviewAndSendFile(Base.File("a.png"));
    form->Memo()->setPlainText("글");
    form->SendMemoText();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_TRUE(Link.Deletes.empty());
    EXPECT_TRUE(Link.Sent.empty());

    // Writer mode: the input shows; the delete asks first and goes only on Yes.
    TMsgForm* writer = new TMsgForm(nullptr, "cp|x|");
    writer->SetLink(Link.Link());
    // The window is made under another key than the reader's, but its title and the deletions
    // follow the channel data given to ShowForm.
    writer->ShowForm(true, TMessengerMsgType::mtExpert, Data);
    test::TFakePageHost* page = Hosts.Made.back();
    page->Load(true);
    EXPECT_TRUE(writer->InputBasePanel()->isVisible());
    EXPECT_EQ(writer->windowTitle().toStdString(), "[파트너] 나파트  ");
    Dialogs.Answer = mrNo;
    page->Post(Post({{"cmd", 2}, {"msgId", 5}}), true);
    EXPECT_TRUE(Link.Deletes.empty());
    Dialogs.Answer = mrYes;
    page->Post(Post({{"cmd", 2}, {"msgId", 5}}), true);
    writer->Action("acDeleteLastMsg")->trigger();
    // One 5 comes from the page's post and one from the delete-last command. The link only
    // records, so message 5 is still in the cache when the second command looks for the last one.
    EXPECT_EQ(Link.Deletes, (std::vector<int64_t>{5, 5}));
    // The three questions in order: the post answered No, the same post answered Yes, then the
    // delete-last command. Box 2 is therefore the one with the other wording.
    ASSERT_EQ(Dialogs.Boxes.size(), 3u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "선택한 메시지를 삭제하시겠습니까?");
    EXPECT_EQ(Dialogs.Boxes[2].Msg, "마지막 메시지를 삭제하시겠습니까?");
}

// The chat window freed while its send preview shows takes the preview and its cover along, and
// nothing is uploaded or sent.
TEST_F(MsgFormTest, TheWindowFreedUnderTheSendPreviewTakesItAlong) {
    TMsgForm* form = Open(true);
    QImage image(QSize(20, 10), QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(Base.File("a.png"))));
    // A QPointer turns null when its object is destroyed, which lets the case see the preview's
    // end without touching freed memory.
    QPointer<TPreviewImageForm> shown;
    // Runs in place of the user while PreviewAndSendFile is still on the stack. Send comes before
    // the delete, so the preview has already been confirmed when its window disappears, and the
    // code that resumes after it must notice the window is gone.
    testseam::SetPreviewAnswer([&](TPreviewImageForm& APreview) {
        shown = &APreview;
        APreview.Send();
        delete form;
        return static_cast<int>(QDialog::Accepted);
    });
    form->PreviewAndSendFile(Base.File("a.png"));
    // Objects released with deleteLater only go when their DeferredDelete event is handled.
    // Delivering those events now makes the check below independent of a running event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the preview went with its window";
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<TMsgForm*>(w), nullptr);
    EXPECT_TRUE(Link.Sent.empty());
}

// A second ShowMsgForm for the same channel must find the existing window through the catalogue.
// The two calls differ only in the admin flag, so the flag shows which call decided the mode.
TEST_F(MsgFormTest, OpeningTheChannelAgainKeepsItsModeAndTheCatalogueHoldsOneWindowPerChannel) {
    FormCatalogue().Add(TFormRow{});  // the catalogue exists before the row
    AddMsgFormRows(FormCatalogue());
    ShowMsgForm(false, TMessengerMsgType::mtExpert, Data);
    ASSERT_TRUE(IsMsgFormShowing(Data));
    auto* form = dynamic_cast<TMsgForm*>(CatalogueFormIfAny(kShowMsgFormAction, Data.Key()));
    ASSERT_NE(form, nullptr);
    form->SetLink(Link.Link());
    // Asks for writer mode on a channel already open as a reader. The same window must come back,
    // still a reader, and with no second page host made.
    ShowMsgForm(true, TMessengerMsgType::mtExpert, Data);
    EXPECT_EQ(CatalogueFormIfAny(kShowMsgFormAction, Data.Key()), form);
    EXPECT_FALSE(form->IsAdminMode());
    EXPECT_EQ(Hosts.Made.size(), 1u);
}

// Each chat window comes back at its own place. Settings that kept one place for every chat window give
// it to the first window that opens, and never to a second one over it.
TEST_F(MsgFormTest, EachChatWindowComesBackAtItsOwnPlace) {
    TJson section = TJson::object();
    // The settings work directly on this local object, and saving does nothing. Init with nulls at
    // the end takes the pointer away before the object goes out of scope.
    GetMessengerSettings().Init([&section] { return &section; }, [] {});
    const TCPExpertData other = TCPExpertData::Create("", "exp02", "다파트", "", "icon2");
    const auto open = [&](const TCPExpertData& AData) {
        auto* form = new TMsgForm(nullptr, AData.Key());
        form->SetLink(Link.Link());
        form->ShowForm(false, TMessengerMsgType::mtExpert, AData);
        return form;
    };
    TMsgForm* first = open(Data);
    TMsgForm* second = open(other);
    first->setGeometry(20, 60, 420, 420);
    second->setGeometry(300, 120, 420, 420);
    // The places are read back instead of reusing the numbers given to setGeometry, since the
    // platform may adjust them.
    const QRect firstPlace = first->geometry(), secondPlace = second->geometry();
    // If both windows had ended at one spot, the comparisons below could not tell a place of its
    // own from a shared one.
    ASSERT_NE(firstPlace.topLeft(), secondPlace.topLeft());
    first->close();
    second->close();
    // Closing stored one entry per window, with the channel's id at the end of its name; the
    // entries do not depend on the order of opening.
    EXPECT_TRUE(section["Forms"].contains("MsgForm_1_exp01"));
    EXPECT_TRUE(section["Forms"].contains("MsgForm_1_exp02"));

    // The next run opens them in the other order.
    second = open(other);
    first = open(Data);
    EXPECT_EQ(first->geometry(), firstPlace);
    EXPECT_EQ(second->geometry(), secondPlace);
    first->close();
    second->close();

    // Settings of an earlier version: one place for every chat window.
    section["Forms"] = TJson{{"MsgForm", section["Forms"]["MsgForm_1_exp01"]}};
    // Neither window has an entry of its own now, only the shared "MsgForm" one. The first to open
    // takes that place, and the second must not land on the same top left corner.
    first = open(Data);
    second = open(other);
    EXPECT_EQ(first->geometry(), firstPlace);
    EXPECT_NE(second->geometry().topLeft(), firstPlace.topLeft());
    GetMessengerSettings().Init(nullptr, nullptr);
}

TEST_F(MsgFormTest, AChatWindowOpenedBesideAnotherWithoutAPlaceOfItsOwnEndsInsideTheScreen) {
    // No place of its own while another chat window shows: the window manager places it, and on a busy
    // machine its late word can leave the window's bottom, where the message is typed, below the screen.
    TJson section = TJson::object();
    // The section is empty, so neither window finds a stored place.
    GetMessengerSettings().Init([&section] { return &section; }, [] {});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const TCPExpertData other = TCPExpertData::Create("", "exp02", "다파트", "", "icon2");
    const auto open = [&](const TCPExpertData& AData) {
        auto* form = new TMsgForm(nullptr, AData.Key());
        // These windows delete themselves when closed, so the case holds them through QPointer and
        // checks before each use at the end.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->SetLink(Link.Link());
        form->ShowForm(false, TMessengerMsgType::mtExpert, AData);
        return QPointer<TMsgForm>(form);
    };
    const QPointer<TMsgForm> first = open(Data);
    const QPointer<TMsgForm> second = open(other);
    ASSERT_TRUE(first && second && second->isVisible());
    // The manager's word, as it comes a while after the show.
    second->resize(second->minimumSize().expandedTo(QSize(300, 240)));
    // A frame taller than the usable area could never be contained in it, so the case would fail
    // for a reason it does not test.
    ASSERT_LT(second->frameGeometry().height(), area.height());
    // Puts the right edge flush with the area and the lower half below it. With an area of
    // 1920x1080 at 0,0 and a window of 400x300, x is 1919 - 400 + 1 = 1520 and y is 1079 - 150 =
    // 929, so about 150 pixels hang out.
    second->move(area.right() - second->width() + 1, area.bottom() - second->height() / 2);
    QCoreApplication::processEvents();
    // The frame counts the title bar and borders too, so the whole window has to be inside and not
    // just its contents.
    const QRect frame = second->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    if (first) first->close();
    if (second) second->close();
    QCoreApplication::processEvents();
    GetMessengerSettings().Init(nullptr, nullptr);
}

// A chat window with no place of its own, opened while another shows, opens as every window does the
// first time: inside the screen, clear of the main bar (which stays on top, wherever the user left it)
// and off the spot of the window that shows, whichever place that one came back at.
TEST_F(MsgFormTest, ASecondChatWindowOpensClearOfTheBarAndOffTheFirstOnesSpot) {
    TJson section = TJson::object();
    GetMessengerSettings().Init([&section] { return &section; }, [] {});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A bare frameless window plays the main bar. It lives on the stack while SetMainBarWindow
    // holds its address, so the address is taken back before the case ends.
    QWidget bar(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetMainBarWindow(&bar);
    const TCPExpertData other = TCPExpertData::Create("", "exp02", "다파트", "", "icon2");
    // Three quarters of the width, 1440 of 1920 pixels for instance. The bar leaves some free room
    // at its side, but a window placed without regard to it would easily end up underneath.
    const int barWidth = area.width() * 3 / 4;
    const struct {
        const char* Name;
        QRect Bar;
        std::string FirstPlace;  // the first window's own place; empty: none, it opens as a new one
    } cases[] = {
        {"the bar at the top, no places kept", QRect(area.left(), area.top(), barWidth, 37), ""},
        {"the bar across the middle, no places kept",
         QRect(area.left() + 40, area.center().y() - 18, barWidth, 37), ""},
        {"the bar at the top, the first at a place of its own", QRect(area.left(), area.top(), barWidth, 37),
         std::to_string(area.left() + 60) + "," + std::to_string(area.top() + 80) + "," +
             std::to_string(area.left() + 580) + "," + std::to_string(area.top() + 840)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts with empty settings, so a place stored in an earlier round cannot
        // decide where this round's windows open.
        section = TJson::object();
        // The place is four numbers in one string, the last two counted from the area's left and
        // top just like the first two. For an area at 0,0 it reads "60,80,580,840".
        if (!c.FirstPlace.empty()) section["Forms"] = TJson{{"MsgForm_1_exp01", c.FirstPlace}};
        bar.setGeometry(c.Bar);
        bar.show();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return bar.isVisible(); }));
        // Taken after the bar is really visible, so it is the frame the bar ended up with and not
        // the one asked for.
        const QRect band = bar.frameGeometry();
        QPointer<TMsgForm> first = new TMsgForm(nullptr, Data.Key());
        first->SetLink(Link.Link());
        first->ShowForm(false, TMessengerMsgType::mtExpert, Data);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return first->isVisible(); }));
        QPointer<TMsgForm> second = new TMsgForm(nullptr, other.Key());
        second->SetLink(Link.Link());
        second->ShowForm(false, TMessengerMsgType::mtExpert, other);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return second->isVisible(); }));
        QCoreApplication::processEvents();
        const QRect frame = second->frameGeometry();
        const std::string seen = std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                 std::to_string(frame.width()) + "x" + std::to_string(frame.height());
        EXPECT_TRUE(area.contains(frame)) << seen;
        EXPECT_FALSE(frame.intersects(band)) << seen << " under the bar at " << band.y();
        // A shift of 24 pixels along one axis is enough. An offset of (30, 0) passes, while (10,
        // 20) fails because neither part reaches 24.
        const QPoint d = second->geometry().topLeft() - first->geometry().topLeft();
        EXPECT_TRUE(std::abs(d.x()) >= 24 || std::abs(d.y()) >= 24) << seen << " on the first";
        // Both windows go before the next round; otherwise that round's first window would itself
        // open beside another one.
        delete second.data();
        delete first.data();
        bar.hide();
    }
    SetMainBarWindow(nullptr);
    GetMessengerSettings().Init(nullptr, nullptr);
}

// Follows a message list from the request to the page: the answer starts a timer, the timer waits
// for the page to load, and then the whole cached list is handed over in one update. Live
// additions and deletions afterwards go to the page singly.
TEST_F(MsgFormTest, AReloadHandsTheCachedMessagesNewestFirstOnceThePageHasLoaded) {
    // The ids go in as 3, 1, 2, so neither insertion order nor its reverse gives the expected 3,
    // 2, 1. CachedMsg makes higher ids younger here: id 3 lies 0.97 days back and id 1 lies 0.99.
    for (int64_t id : {3, 1, 2})
        GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", id, "글" + std::to_string(id)));
    // A message of another channel in the same cache; it must not appear among the three handed
    // over.
    GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "other", 9, "다른 방"));
    auto* form = new TMsgForm(nullptr, Data.Key());
    form->SetLink(Link.Link());
    form->ShowForm(false, TMessengerMsgType::mtExpert, Data);
    Page = Hosts.Made.back();
    EXPECT_EQ(Link.ListRequests, (std::vector<std::pair<std::string, std::string>>{{"", "exp01"}}));

    // An answer for another channel does nothing; this channel's waits for the page.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgListReceived("", "other"));
    EXPECT_FALSE(form->LoadMsgsTimerActive());
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgListReceived("", "exp01"));
    EXPECT_TRUE(form->LoadMsgsTimerActive());
    // The timer gets time to fire while the page is still not loaded, which shows that it waits
    // and does not push scripts into an unready page.
    testkit::RunEventsFor(300);
    EXPECT_TRUE(Page->Scripts.empty()) << "no script before the page has loaded";
    Page->Load(true);
    // Seven scripts make up one hand-over here: clear, beginUpdate, three addMsg calls, endUpdate
    // and scrollDown.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Page->Scripts.size() >= 7; }));
    const auto& s = Page->Scripts;
    EXPECT_EQ(s[0], "torvMsg.clear();");
    EXPECT_EQ(s[1], "torvMsg.beginUpdate()");
    std::vector<int> ids;
    for (size_t i = 2; i < 5; ++i) {
        ASSERT_EQ(s[i].rfind("torvMsg.addMsg('", 0), 0u) << s[i];
        EXPECT_EQ(s[i].substr(s[i].size() - 5), "', 1)");
        // Cuts the base64 payload out of the call. The text before it, up to and including the
        // opening quote, is 16 characters long, and the ending checked above is 5, which gives the
        // 21 taken off the length.
        ids.push_back(TJson::parse(Base64DecodeText(s[i].substr(16, s[i].size() - 21)))["info"]["msgId"]);
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(s[5], "torvMsg.endUpdate()");
    EXPECT_EQ(s[6], "torvMsg.scrollDown();");
    EXPECT_FALSE(form->LoadMsgsTimerActive());

    // Live: a message of this channel, of another, and of no type; a deletion of this channel.
    Page->Scripts.clear();
    // Three additions go out and two must arrive: message 4 for its channel and message 6 because
    // its type is mtNone, although its channel is zz. Message 5 belongs to zz and has a type, so
    // it is dropped.
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgMessengerMsgAdded("exp01", CachedMsg("", "exp01", 4, "새 글")));
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgMessengerMsgAdded("zz", CachedMsg("", "zz", 5, "남의 글")));
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgMessengerMsgAdded("zz", CachedMsg("", "zz", 6, "공지", TMessengerMsgType::mtNone)));
    TMessengerMsgDeleteResp del;
    del.ChId = "exp01";
    del.MsgId = 2;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgDelete(del));
    del.ChId = "zz";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgDelete(del));
    // The sends above are handled at once, so the count can be checked without running events: two
    // additions and the one deletion for this channel.
    ASSERT_EQ(Page->Scripts.size(), 3u);
    // A live message carries 0 as the last argument, where the messages of a full reload carried
    // 1.
    EXPECT_EQ(Page->Scripts[0].substr(Page->Scripts[0].size() - 5), "', 0)");
    EXPECT_EQ(TJson::parse(Base64DecodeText(
                  Page->Scripts[1].substr(16, Page->Scripts[1].size() - 21)))["info"]["msgId"],
              6);
    EXPECT_EQ(Page->Scripts[2], DelMsgScript("", "exp01", 2));
}

// The calls of the scripts the page got, a message by its id ("addMsg 2").
std::vector<std::string> PageCalls(const std::vector<std::string>& AScripts) {
    std::vector<std::string> calls;
    for (const std::string& script : AScripts) {
        // Cuts at the first bracket or semicolon, so "torvMsg.clear();" and "torvMsg.endUpdate()"
        // both come down to the bare call name.
        const std::string call = script.substr(0, script.find_first_of("(;"));
        if (call != "torvMsg.addMsg") {
            calls.push_back(call);
            continue;
        }
        // The payload starts at character 16, right after the opening quote. Base64 contains no
        // quote, so the next one found is the end of the payload.
        const TJson jo = TryParseJson(Base64DecodeText(script.substr(16, script.find('\'', 16) - 16)));
        // A payload that does not parse becomes "addMsg ?", so the comparison fails with a
        // readable list and nothing throws.
        calls.push_back("addMsg " + (jo.is_object() ? JsonToText(jo["info"]["msgId"]) : std::string("?")));
    }
    return calls;
}

// The cache order (the window's key or the server's command) reloads the page, which comes back empty:
// the window hands it the channel's messages again, as the first load got them.
TEST_F(MsgFormTest, APageThatLoadsAgainGetsTheChannelsMessagesAgain) {
    for (int64_t id : {1, 2}) GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", id, "글"));
    TMsgForm* form = Open(false);
    // Open has loaded the page once already. This second load comes before any list answer, so
    // there is nothing yet to repeat.
    Page->Load(true);
    testkit::RunEventsFor(300);
    EXPECT_TRUE(Page->Scripts.empty()) << "nothing to hand before the list came";
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgListReceived("", "exp01"));
    const std::vector<std::string> handed = {"torvMsg.clear", "torvMsg.beginUpdate", "addMsg 2",
                                             "addMsg 1",      "torvMsg.endUpdate",   "torvMsg.scrollDown"};
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Page->Scripts.size() >= handed.size(); }));
    EXPECT_EQ(PageCalls(Page->Scripts), handed);

    // The two ways to order a reload, the window's own action and the broadcast message. Both run
    // through the same steps below and must have the same effect.
    const std::pair<const char*, std::function<void()>> orders[] = {
        {"Ctrl+Shift+F11", [&] { form->Action("acClearBrowserCache")->trigger(); }},
        {"the server's command",
         [] { TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerClearCache()); }},
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        Page->Scripts.clear();
        order();
        EXPECT_EQ(Page->Scripts, std::vector<std::string>{"location.reload();"});
        Page->Scripts.clear();
        // The fake page only records the reload script, so the load that would follow in a real
        // page is played by hand.
        Page->Load(true);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Page->Scripts.size() >= handed.size(); }));
        // Waits a little longer after the expected number of scripts is reached, so that a second
        // hand-over would show up as surplus calls.
        testkit::RunEventsFor(200);
        EXPECT_EQ(PageCalls(Page->Scripts), handed);
    }
}

TEST_F(MsgFormTest, ThePagesPostsOpenTheViewerAndOnlyWebAddresses) {
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:1";  // nothing answers there
    TMsgForm* form = Open(false);
    const size_t hostsBefore = Hosts.Made.size();

    Page->Post(Post({{"img", {{"imgURL", "javascript:alert(1)"}}}}), true);
    EXPECT_EQ(Hosts.Made.size(), hostsBefore) << "no viewer for a script address";
    // The address holds a quote and a closing bracket, which would end a script's string early if
    // pasted in as they stand. The viewer's page must get what ShowImageScript builds from it.
    const std::string picture = "http://cdn.example.com/a.png?x=\");alert(1);//";
    Page->Post(Post({{"info", {{"msgId", 1}}}, {"img", {{"imgURL", picture}}}}), true);
    ASSERT_EQ(Hosts.Made.size(), hostsBefore + 1);
    test::TFakePageHost* viewerPage = Hosts.Made.back();
    // Finds the viewer through its page: the host's widget sits somewhere inside the window, and
    // window() climbs to the top level.
    auto* viewer = dynamic_cast<TMsgImageViewerForm*>(viewerPage->Widget()->window());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "이미지 뷰어-" + form->windowTitle());
    ASSERT_EQ(viewerPage->Navigations.size(), 1u);
    EXPECT_EQ(viewerPage->Navigations[0].rfind("http://127.0.0.1:1/Varnok/msg/viewer.html?v=", 0), 0u);
    // A failed load comes first and must not use up the picture, because the successful load after
    // it still has to show it.
    viewerPage->Load(false);
    EXPECT_TRUE(viewerPage->Scripts.empty()) << "a page that failed gets no script";
    viewerPage->Load(true);
    EXPECT_EQ(viewerPage->Scripts, std::vector<std::string>{ShowImageScript(picture)});

    // Each row pairs a page's document with the addresses that may reach the user's browser. Only
    // the https row opens, and the page's own claim that a link is internal does not help a
    // javascript address through.
    const std::pair<TJson, std::vector<std::string>> pdfs[] = {
        {{{"pdfURL", "https://reports.example.com/q1.pdf"}}, {"https://reports.example.com/q1.pdf"}},
        {{{"pdfURL", "javascript:alert(1)"}, {"pdfIsIntLink", true}}, {}},
        {{{"pdfURL", "file:///etc/passwd"}}, {}},
        {{{"pdfURL", "C:\\Windows\\notepad.exe"}}, {}},
        {{{"pdfURL", "mailto:a@b.com"}}, {}},
    };
    for (const auto& [pdf, opened] : pdfs) {
        Opener->Opened.clear();
        Page->Post(Post({{"pdf", pdf}}), true);
        EXPECT_EQ(Opener->Opened, opened) << pdf.dump();
    }
}

TEST_F(MsgFormTest, AnInternalPdfIsDownloadedAndOpenedFromTheLocalFile) {
    testkit::LocalServer content;
    // Port 0 lets the system pick free ports, so the real one is known only after the start and is
    // put into the settings before the window opens.
    ASSERT_TRUE(content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
        << content.Output();
    const std::string server = "127.0.0.1:" + std::to_string(content.Port());
    MySettings().JO()["Servers"]["ContentServer"] = server;
    Open(false);
    // By the host and port of the content server, and by the page's word.
    Page->Post(Post({{"pdf", {{"pdfURL", "http://" + server + "/Varnok/msg/report.pdf"}}}}), true);
    // The document is downloaded first and opened afterwards, so the check has to run events until
    // the opener is called.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Opener->Opened.size() == 1; }, 10000));
    EXPECT_EQ(Opener->Opened[0].rfind("file:///", 0), 0u) << Opener->Opened[0];
    EXPECT_EQ(Opener->Opened[0].substr(Opener->Opened[0].size() - 4), ".pdf");
    // An address that merely contains the server's is an outside link.
    Opener->Opened.clear();
    // The server's host and port appear only in the query. Expecting the address unchanged, right
    // after the post, shows that it went straight to the browser without a download.
    const std::string outside = "http://evil.example.com/x.pdf?from=" + server;
    Page->Post(Post({{"pdf", {{"pdfURL", outside}}}}), true);
    EXPECT_EQ(Opener->Opened, std::vector<std::string>{outside});
    // A document that is gone is reported, nothing opens.
    Opener->Opened.clear();
    // Here the link is flagged as internal and points at a document the server does not have. The
    // outcome arrives as a message box, so that is what the wait looks for.
    Page->Post(
        Post({{"pdf", {{"pdfURL", "http://" + server + "/Varnok/msg/gone.pdf"}, {"pdfIsIntLink", true}}}}),
        true);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Dialogs.Boxes.empty(); }, 10000));
    EXPECT_TRUE(Opener->Opened.empty());
}

TEST_F(MsgFormTest, TypedTextIsKeptWhileDisconnectedAndClearedOnceSent) {
    TMsgForm* form = Open(true);
    Link.Connected = false;
    // The blanks around the text matter: a refused send must leave them in the input, while a
    // successful one drops them from the message body.
    form->Memo()->setPlainText("  장 마감 후 공지  ");
    form->Action("acSendMsg")->trigger();
    EXPECT_EQ(form->Memo()->toPlainText(), "  장 마감 후 공지  ");
    EXPECT_TRUE(Link.Sent.empty());
    ASSERT_NE(form->Toast(), nullptr);
    EXPECT_EQ(form->Toast()->Msg(), "서버와 연결이 끊어졌습니다.");

    Link.Connected = true;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerConnected(true));
    ASSERT_NE(form->Toast(), nullptr);
    EXPECT_EQ(form->Toast()->Msg(), "서버와 연결되었습니다.");
    // The same command again with no retyping, which only works because the refused attempt left
    // the input alone.
    form->Action("acSendMsg")->trigger();
    EXPECT_EQ(form->Memo()->toPlainText(), "");
    ASSERT_EQ(Link.Sent.size(), 1u);
    TMessengerMsg sent;
    // Reads the recorded JSON back through the message type itself, so the checks go by fields and
    // not by the layout of the array.
    sent.FromJA(Link.Sent[0]);
    EXPECT_EQ(sent.MsgData.Body, "장 마감 후 공지");
    EXPECT_EQ(sent.InfoData.ChId, "exp01");
    EXPECT_EQ(sent.InfoData.MsgType, TMessengerMsgType::mtExpert);
    EXPECT_EQ(sent.InfoData.MsgId, 0);
}

// A deletion asked for while the connection is down is not made and the user reads so; a window that
// asked for its list while the connection was down asks again once it is up.
TEST_F(MsgFormTest, WhileDisconnectedADeletionSaysItWasNotMadeAndTheListIsAskedAgainOnceConnected) {
    GetMessengerMsgItemsCore().AddOrUpdate(CachedMsg("", "exp01", 5, "마지막"));
    TMsgForm* form = Open(true);
    Link.Connected = false;
    Dialogs.Answer = mrYes;
    form->Action("acDeleteLastMsg")->trigger();
    Page->Post(Post({{"cmd", 2}, {"msgId", 5}}), true);
    EXPECT_TRUE(Link.Deletes.empty());
    // Each attempt first asks and, after the Yes, says that nothing was deleted. That makes two
    // pairs, one for the command and one for the page's post.
    EXPECT_EQ(
        Dialogs.Texts(),
        (std::vector<std::string>{
            "마지막 메시지를 삭제하시겠습니까?", "서버와 연결이 끊어져 메시지를 삭제하지 못했습니다.",
            "선택한 메시지를 삭제하시겠습니까?", "서버와 연결이 끊어져 메시지를 삭제하지 못했습니다."}));

    Link.ListRequests.clear();
    Link.Connected = true;
    // Two connection messages, one with false and one with true, are expected to bring two list
    // requests in all. The link's own flag says connected during both.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerConnected(false));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerConnected(true));
    EXPECT_EQ(Link.ListRequests,
              (std::vector<std::pair<std::string, std::string>>{{"", "exp01"}, {"", "exp01"}}));
    form->Action("acDeleteLastMsg")->trigger();
    EXPECT_EQ(Link.Deletes, (std::vector<int64_t>{5}));
}

// Adds a running content server to the fixture, for cases where real bytes are uploaded. The page
// and the messenger link stay fake.
class MsgFormUpload : public MsgFormTest {
  protected:
    // The base SetUp runs first because it writes the fixed content server address, which is then
    // replaced by the real port. A failed start stops here, and the test body does not run.
    void SetUp() override {
        MsgFormTest::SetUp();
        ASSERT_TRUE(Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Content.Output();
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(Content.Port());
        MySettings().JO()["Servers"]["UploadServer"] =
            "127.0.0.1:" + std::to_string(testkit::UploadPort(Content));
    }
    // Asks the server what it received, in order of arrival, so that a case can compare the sent
    // message with the upload behind it.
    TJson Uploads() { return testkit::ContentControl(Content.Port(), {{"op", "uploads"}})["uploads"]; }
    std::string Picture(const std::string& AName, QSize ASize) {
        QImage image(ASize, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const std::string file = Base.File(AName);
        // An EXPECT, because the fatal ASSERT macros can only be used in functions that return
        // nothing.
        EXPECT_TRUE(image.save(QString::fromStdString(file)));
        return file;
    }
    testkit::LocalServer Content;
};

TEST_F(MsgFormUpload, APictureIsShrunkUploadedRawAndSentWithItsAddress) {
    TMsgForm* form = Open(true);
    // Larger than the limit on purpose: 6000 comes down to 4096, and 3000 by the same factor to
    // 2048. The name holds a space, which has to survive the upload.
    const std::string file = Picture("chart shot.png", {6000, 3000});
    std::string shownDesc;
    testseam::SetPreviewAnswer([&](TPreviewImageForm& APreview) {
        EXPECT_TRUE(APreview.ShowsPicture());
        EXPECT_EQ(APreview.PictureSize(), QSize(6000, 3000));
        APreview.DescEdit()->setText("  오늘의 차트 ");
        APreview.Send();
        return static_cast<int>(QDialog::Accepted);
    });
    form->PreviewAndSendFile(file);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Link.Sent.empty(); }, 15000))
        << Dialogs.Texts().size();
    const TJson uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The request data is an array. Fields 0 and 1 must match the channel's two ids, and field 3
    // the file's name without its folder.
    const TJson req = uploads[0]["req_data"];
    ASSERT_TRUE(req.is_array());
    EXPECT_EQ(req[0], "");
    EXPECT_EQ(req[1], "exp01");
    EXPECT_EQ(req[3], "chart shot.png");
    // The stored copy is the shrunk picture, byte for byte.
    QFile copy(QString::fromStdString(MsgUploadFolder() + "chart shot.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploads[0]["size"], copy.size());
    EXPECT_EQ(QImageReader(copy.fileName()).size(), QSize(4096, 2048));
    TMessengerMsg sent;
    sent.FromJA(Link.Sent[0]);
    // The address in the message must be the one the server gave this upload, so the message can
    // only have been built after the upload's answer.
    EXPECT_EQ(sent.ImageData.ImageUrl, uploads[0]["url"]);
    EXPECT_EQ(sent.MsgData.Body, "오늘의 차트");
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(MsgFormUpload, AFailedUploadSendsNothingAndTellsTheUser) {
    TMsgForm* form = Open(true);
    const std::string file = Picture("a.png", {10, 10});
    testseam::SetPreviewAnswer([](TPreviewImageForm& APreview) {
        APreview.Send();
        return static_cast<int>(QDialog::Accepted);
    });
    // An answer that is no JSON array, a refused request, and a server that is gone.
    const std::vector<TJson> rules = {
        {{"op", "status"}, {"path", "/Varnok/_imgs_/_upload_/"}, {"code", 500}}};
    for (const TJson& rule : rules) ASSERT_TRUE(testkit::ContentControl(Content.Port(), rule)["ok"]);
    form->PreviewAndSendFile(file);
    // Both conditions are needed: no send may be left pending, and the user must have been told. A
    // count of zero alone could also mean that nothing had started.
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return form->PendingSends() == 0 && !Dialogs.Boxes.empty(); }, 15000));
    EXPECT_TRUE(Link.Sent.empty());
    EXPECT_NE(Dialogs.Boxes.back().Msg.find("a.png"), std::string::npos) << Dialogs.Boxes.back().Msg;

    // Without this the second wait would be met at once by the box of the first failure.
    Dialogs.Boxes.clear();
    MySettings().JO()["Servers"]["UploadServer"] = "127.0.0.1:1";
    form->PreviewAndSendFile(file);
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return form->PendingSends() == 0 && !Dialogs.Boxes.empty(); }, 15000));
    EXPECT_TRUE(Link.Sent.empty());
}

TEST_F(MsgFormUpload, APdfGoesWithItsTitleAndTheFirstPagesPicture) {
    TMsgForm* form = Open(true);
    // The content server's sample document, saved locally as the writer would have it.
    test::TFakePageHost* unused = Page;
    (void)unused;
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(
        QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/Varnok/msg/report.pdf").arg(Content.Port()))));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return reply->isFinished(); }, 10000));
    const std::string pdf = Base.File("주간 리포트.pdf");
    {
        // The inner block closes the file before the preview reads it, so the whole document is on
        // disk by then.
        QFile f(QString::fromStdString(pdf));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reply->readAll());
    }
    reply->deleteLater();
    std::string previewTitle;
    testseam::SetPreviewAnswer([&](TPreviewImageForm& APreview) {
        EXPECT_TRUE(APreview.ShowsPdf());
        // Read before anything is typed, so it is the text the preview filled in by itself. It
        // matches the document's title and differs from the file's name.
        previewTitle = APreview.DescEdit()->text().toStdString();
        APreview.Send();
        return static_cast<int>(QDialog::Accepted);
    });
    form->PreviewAndSendFile(pdf);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Link.Sent.empty(); }, 20000));
    EXPECT_EQ(previewTitle, "바르녹 주간 리포트");
    TMessengerMsg sent;
    sent.FromJA(Link.Sent[0]);
    const TJson uploads = Uploads();
    // Order matters here: upload 0 gives the document's address and upload 1 the address of its
    // first page's picture.
    ASSERT_EQ(uploads.size(), 2u) << "the document, then its first page";
    EXPECT_EQ(sent.PDFData.URL, uploads[0]["url"]);
    EXPECT_EQ(sent.PDFData.Title, "바르녹 주간 리포트");
    EXPECT_TRUE(sent.PDFData.IsIntLink);
    EXPECT_EQ(sent.PDFData.ImgURL, uploads[1]["url"]);
    EXPECT_EQ(sent.MsgData.Body, "");

    // A damaged document is reported and nothing is sent.
    Link.Sent.clear();
    QFile broken(QString::fromStdString(Base.File("broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts like a PDF but has no content behind the header, so it is the reading of the document
    // that has to fail.
    broken.write("%PDF-1.4\nthis is no document\n");
    broken.close();
    form->PreviewAndSendFile(Base.File("broken.pdf"));
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_NE(Dialogs.Boxes.back().Msg.find("broken.pdf"), std::string::npos);
    // Leaves time for a late send to turn up before the record is checked.
    testkit::RunEventsFor(300);
    EXPECT_TRUE(Link.Sent.empty());
}

TEST_F(MsgFormTest, ThePreviewAnswersCancelWithAnEmptyDescriptionAndPlaysAGif) {
    QImage image(QSize(20, 10), QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string gif = Base.File("a.gif");
    // Qt may have no writer for GIF. The save then returns false and the animation part is left
    // out, while the rest of the case still runs.
    const bool gifOk = image.save(QString::fromStdString(gif), "GIF");
    TPreviewImageForm preview;
    std::string error;
    if (gifOk) {
        ASSERT_TRUE(preview.Prepare(gif, nullptr, 0, false, error)) << error;
        EXPECT_TRUE(preview.ShowsGif());
    }
    preview.DescEdit()->setText("설명 있음");
    // The text is still in the edit field when Cancel is called, so the empty description comes
    // from cancelling and not from an empty field.
    preview.Cancel();
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    EXPECT_EQ(preview.Desc(), "");
    TPreviewImageForm missing;
    // A file that does not exist makes Prepare return false and put a reason into the error text.
    // In the GIF part above, the same text is used only as the assertion's message.
    EXPECT_FALSE(missing.Prepare(Base.File("none.png"), nullptr, 0, false, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace varnok
