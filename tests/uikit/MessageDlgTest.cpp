// The real message boxes, offscreen: self-closing boxes, the standard dialog's Korean captions, and the
// windows that stay on top lowered while a dialog shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>

#include "kit/Kit.h"
#include "uikit/MainBar.h"
#include "uikit/MessageDlg.h"

using namespace varnok;

namespace {

// Gives the first visible message box among the top-level windows, or null. Hidden boxes are
// passed over, so a box that has closed but is not yet freed does not count as open.
QMessageBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Runs AProc with the open box once it shows (polled every 10 ms from the box's own event loop).
void WhenBoxShows(std::function<void(QMessageBox*)> AProc) {
    // The function holds a shared pointer to itself, which keeps it alive between timer shots
    // after WhenBoxShows has returned. AProc is copied in for the same reason.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [AProc, poll] {
        if (QMessageBox* box = OpenBox()) {
            AProc(box);
            *poll = nullptr;  // end the cycle
            return;
        }
        QTimer::singleShot(10, [poll] {
            if (*poll) (*poll)();
        });
    };
    // The first poll is queued, not run here, so a test calls WhenBoxShows before the blocking
    // dialog call and the box's own loop then serves the timer.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

QStringList ButtonTexts(QMessageBox* ABox) {
    QStringList texts;
    for (QAbstractButton* b : ABox->buttons()) texts << b->text();
    return texts;
}

// The text must match exactly; null means that no button has it.
QAbstractButton* ButtonWithText(QMessageBox* ABox, const QString& AText) {
    for (QAbstractButton* b : ABox->buttons())
        if (b->text() == AText) return b;
    return nullptr;
}

TEST(MessageDlg, ATimedBoxClosesItselfWithTheTimeOutResult) {
    TMyMessageDlg dialogs;
    QString title, text;
    // Capturing locals by reference works because MessageDlg blocks: the callback runs while this
    // test's frame is still waiting in the call below.
    WhenBoxShows([&](QMessageBox* ABox) {
        title = ABox->windowTitle();
        text = ABox->text();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const int result = dialogs.MessageDlg("장 마감 10분 전입니다.", "알림", 150);
    EXPECT_EQ(result, mrTimedOut);
    // The bound lies 10 ms under the 150 asked for, which leaves room for a timer firing slightly
    // early. There is no upper bound, so a slow machine does not fail the case.
    EXPECT_GE(elapsed.elapsed(), 140);
    EXPECT_EQ(title, QStringLiteral("알림"));
    EXPECT_EQ(text, QStringLiteral("장 마감 10분 전입니다."));
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST(MessageDlg, WithoutTimeOutTheBoxWaitsForTheUser) {
    TMyMessageDlg dialogs;
    bool stillOpen = false;
    WhenBoxShows([&](QMessageBox* ABox) {
        // Well after a short time-out would have closed it, the box is still there; then the user clicks.
        QTimer::singleShot(testkit::ScaledMs(200), ABox, [&stillOpen, ABox] {
            stillOpen = ABox->isVisible();
            ButtonWithText(ABox, QStringLiteral("확인"))->click();
        });
    });
    EXPECT_EQ(dialogs.MessageDlg("확인하세요", "알림", kNoTimeOut), mrOk);
    EXPECT_TRUE(stillOpen);
}

TEST(MessageDlg, TypedBoxesShowTheirButtonsAndGiveTheChosenOne) {
    struct Case {
        uint32_t Type;
        QStringList Buttons;
        QString Click;
        int Result;
    };
    // The icon flags are combined with the button flags in two rows and must not change which
    // buttons appear. The chosen captions cover confirming, refusing and cancelling results, not
    // just the first button.
    const Case cases[] = {
        {MB_OK, {"확인"}, "확인", mrOk},
        {MB_OKCANCEL | MB_ICONWARNING, {"확인", "취소"}, "취소", mrCancel},
        {MB_YESNO | MB_ICONQUESTION, {"예", "아니오"}, "아니오", mrNo},
        {MB_YESNOCANCEL, {"예", "아니오", "취소"}, "예", mrYes},
        {MB_RETRYCANCEL, {"재시도", "취소"}, "재시도", mrRetry},
    };
    TMyMessageDlg dialogs;
    for (const Case& c : cases) {
        QStringList shown;
        WhenBoxShows([&](QMessageBox* ABox) {
            shown = ButtonTexts(ABox);
            ButtonWithText(ABox, c.Click)->click();
        });
        EXPECT_EQ(dialogs.MessageBox("본문", "제목", c.Type), c.Result) << c.Type;
        // Button order depends on the platform's dialog layout, so both lists are sorted and only
        // their contents are compared.
        shown.sort();
        QStringList expected = c.Buttons;
        expected.sort();
        EXPECT_EQ(shown, expected) << c.Type;
    }
}

TEST(MessageDlg, AConfirmationShowsYesAndNoTitledConfirm) {
    TMyMessageDlg dialogs;
    QString title;
    QStringList buttons;
    QString defaultText;
    WhenBoxShows([&](QMessageBox* ABox) {
        title = ABox->windowTitle();
        buttons = ButtonTexts(ABox);
        // A box without a default button gives null here; defaultText then stays empty and the
        // comparison below reports it.
        if (ABox->defaultButton()) defaultText = ABox->defaultButton()->text();
        ButtonWithText(ABox, QStringLiteral("예"))->click();
    });
    const int result = dialogs.MessageDlg("주문을 취소하시겠습니까?", TMsgDlgType::mtConfirmation,
                                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, TMsgDlgBtn::mbYes);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(title, QStringLiteral("확인"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("아니오"), QStringLiteral("예")}));
    EXPECT_EQ(defaultText, QStringLiteral("예"));
    for (const QString& b : buttons) EXPECT_FALSE(b.contains('&')) << "no accelerators";
}

TEST(MessageDlg, TitlesAndCaptionsAreKorean) {
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtWarning), QStringLiteral("경고"));
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtError), QStringLiteral("오류"));
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtInformation), QStringLiteral("알림"));
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtConfirmation), QStringLiteral("확인"));
    EXPECT_EQ(DialogButtonCaption(TMsgDlgBtn::mbYesToAll), QStringLiteral("모두 선책"));
    EXPECT_EQ(DialogButtonCaption(TMsgDlgBtn::mbNoToAll), QStringLiteral("모두 취소"));
    // Captions are not unique: mbAbort reads the same as the cancel button of the typed boxes, so
    // a caption alone does not tell which button it is.
    EXPECT_EQ(DialogButtonCaption(TMsgDlgBtn::mbAbort), QStringLiteral("취소"));
    EXPECT_EQ(DialogButtonCaption(TMsgDlgBtn::mbAll), QStringLiteral("전체"));
}

TEST(MessageDlg, AnOnTopWindowIsLoweredWhileTheDialogShowsAndOnTopAgainAfter) {
    QWidget bar(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    bar.resize(300, 30);
    bar.show();
    QWidget plain;
    plain.show();
    TMyMessageDlg dialogs;
    // Both start as the opposite of what is expected, so a callback that never ran fails the
    // checks.
    bool barOnTopDuring = true, barVisibleDuring = false;
    WhenBoxShows([&](QMessageBox* ABox) {
        // The flags have to be read while the box is open, because they are restored by the time
        // MessageDlg returns.
        barOnTopDuring = bar.windowFlags() & Qt::WindowStaysOnTopHint;
        barVisibleDuring = bar.isVisible();
        ButtonWithText(ABox, QStringLiteral("확인"))->click();
    });
    dialogs.MessageDlg("알림입니다", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
    EXPECT_FALSE(barOnTopDuring);
    EXPECT_TRUE(barVisibleDuring);
    EXPECT_TRUE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing window flags hides a Qt widget, so the bar has to be shown again after each change.
    // Checking the flag alone would miss a bar that had vanished.
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MessageDlg, TheOnTopWindowIsRaisedAgainAlsoWhenTheDialogFails) {
    QWidget bar(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    bar.show();
    try {
        // The constructor lowers the on-top windows and the destructor raises them again. The
        // exception leaves the block, so unwinding runs the destructor before the handler is
        // entered, and the check after it sees the flag back.
        TTopMostLowered lowered;
        EXPECT_EQ(lowered.Count(), 1);
        EXPECT_FALSE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MessageDlg, ShowMessageIsAnInformationBoxOwnedByTheMainWindowOrNone) {
    TMyMessageDlg dialogs;
    // A non-null marker that is never dereferenced: the null owner expected below can then only
    // come from the callback having run.
    QWidget* owner = reinterpret_cast<QWidget*>(1);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    const auto capture = [&](QMessageBox* ABox) {
        owner = ABox->parentWidget();
        icon = ABox->icon();
        onTop = ABox->windowFlags() & Qt::WindowStaysOnTopHint;
        ButtonWithText(ABox, QStringLiteral("확인"))->click();
    };
    WhenBoxShows(capture);
    dialogs.ShowMessage("메인바 이전", nullptr, "알림");
    EXPECT_EQ(owner, nullptr) << "before the main bar exists the box has no owner";
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(onTop);

    QWidget mainBar;
    mainBar.show();
    // The owner is looked up for each box, so setting the main window affects the boxes shown from
    // now on by the same object.
    dialogs.SetMainWindow(&mainBar);
    WhenBoxShows(capture);
    dialogs.ShowMessage("메인바 이후");
    EXPECT_EQ(owner, &mainBar);
}

// A notice holds nothing up: shown, it returns at once, runs no modal loop and leaves the active window
// its keys; shown again under its key it takes the new words in the same box; closed by its key, or by
// the user, it goes. Without windows its words go to the log.
TEST(MessageDlg, ANoticeStaysWithoutHoldingAnythingUpUntilClosed) {
    TMyMessageDlg dialogs;
    QWidget mainBar;
    mainBar.show();
    QApplication::setActiveWindow(&mainBar);
    dialogs.SetMainWindow(&mainBar);
    // No WhenBoxShows is needed: the call returns with the box still open, and the box is then
    // fetched by its key.
    dialogs.ShowNotice("Lost", "첫 번째", "알림");
    QMessageBox* box = dialogs.Notice("Lost");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    // A modal box would appear here and block input to the main bar.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->parentWidget(), &mainBar);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("알림"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(ButtonTexts(box), QStringList{QStringLiteral("확인")});

    dialogs.ShowNotice("Lost", "두 번째", "알림");
    EXPECT_EQ(dialogs.Notice("Lost"), box);
    EXPECT_EQ(box->text(), QStringLiteral("두 번째"));
    // The key is forgotten at once, but the box itself is freed later, once events are processed.
    // That is why the lookup is checked directly and the pointer is waited for.
    QPointer<QMessageBox> gone = box;
    dialogs.CloseNotice("Lost");
    EXPECT_EQ(dialogs.Notice("Lost"), nullptr);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return gone.isNull(); }));

    // The user's close.
    dialogs.ShowNotice("Lost", "세 번째", "알림");
    gone = dialogs.Notice("Lost");
    ASSERT_TRUE(gone);
    ButtonWithText(gone, QStringLiteral("확인"))->click();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return gone.isNull(); }));
    // The user's click must clear the key as CloseNotice does, or the next lookup would give a
    // freed box.
    EXPECT_EQ(dialogs.Notice("Lost"), nullptr);
    dialogs.CloseNotice("Lost");  // nothing left to close

    testkit::LogCapture log;
    TLoggingMessageDialogs().ShowNotice("Lost", "창 없이", "알림");
    // The log line puts the title before the text, the reverse of the argument order.
    EXPECT_TRUE(log.Has(">Notice|Lost|알림|창 없이")) << testing::PrintToString(log.Lines());
}

// A notice is owned by the main bar, a slim window across the screen that stays on top: it opens clear of
// the bar, inside the screen's free area, whether the bar lies at the top or at the bottom of the screen.
TEST(MessageDlg, ANoticeOpensClearOfTheMainBar) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool atTheBottom : {false, true}) {
        SCOPED_TRACE(atTheBottom ? "bar at the bottom" : "bar at the top");
        TMyMessageDlg dialogs;
        QWidget bar;
        bar.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added. With an area of
        // rows 0 to 799 the bar starts at 752 and its 48 rows end exactly at 799.
        bar.setGeometry(area.left() + 40, atTheBottom ? area.bottom() + 1 - 48 : area.top(),
                        area.width() - 80, 48);
        bar.show();
        // The main bar is registered for the whole program here, apart from the owner given to the
        // dialogs in the next line.
        SetMainBarWindow(&bar);
        dialogs.SetMainWindow(&bar);
        dialogs.ShowNotice(
            "Lost",
            "데이터 서버에 연결할 수 없습니다.\r\n12:05:00까지 연결되지 않으면 프로그램을 종료합니다.",
            "알림");
        QMessageBox* box = dialogs.Notice("Lost");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return box->isVisible(); }));
        const QRect frame = box->frameGeometry();
        EXPECT_FALSE(frame.intersects(bar.frameGeometry()))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // One comparison covers both rounds: with the bar at the bottom the box must end above it,
        // and with the bar at the top it must not.
        EXPECT_EQ(atTheBottom, frame.bottom() < bar.frameGeometry().top());
        // Shown again under its key while it shows, it stays where it is.
        box->move(frame.topLeft() + QPoint(5, 5));
        // The box was moved 5 pixels each way first, so placing it afresh would show as a jump
        // back.
        dialogs.ShowNotice("Lost", "두 번째", "알림");
        EXPECT_EQ(box->frameGeometry().topLeft(), frame.topLeft() + QPoint(5, 5));
        dialogs.CloseNotice("Lost");
        // The bar is destroyed at the end of this round, so the program-wide pointer is cleared
        // before it would dangle.
        SetMainBarWindow(nullptr);
    }
}

TEST(MessageDlg, InstalledAsTheProgramsDialogsItServesEveryCaller) {
    TMyMessageDlg dialogs;
    // Declared after the dialogs, the scope ends before them, so the hook does not outlast the
    // object it points to.
    TInstallScope<TMessageDialogsHook> installed(dialogs);
    // The callback leaves the box alone: nobody clicks, and only the 50 ms time-out can end the
    // call.
    WhenBoxShows([](QMessageBox*) {});
    // The typed self-closing form through the interface.
    EXPECT_EQ(MyMessageDlg()->MessageDlg("본문", "알림", MB_ICONWARNING, 50u), mrTimedOut);
}

}  // namespace
