// The browser engine's start-up report lands in the log, not on the terminal; other Qt messages pass.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <string>

#include "foundation/MyDebug.h"
#include "foundation/QtMessageRoute.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

TEST(QtMessageRoute, EngineMessagesGoToTheLogAndOthersPass) {
    // A category starting with qt.webengine is enough whatever the text says, while under
    // "default" the text decides. "GL Type: glx" under qt.qpa.xcb shows that text alone does not
    // count in a foreign category. A null category must be accepted and is not the engine's.
    const struct {
        const char* Category;
        const char* Message;
        bool Engine;
    } cases[] = {
        {"qt.webenginecontext", "GL Type: glx", true},
        {"qt.webengine.compositor", "anything", true},
        {"default", "Sandboxing disabled by user.", true},
        {"default", "WebEngineContext used before QtWebEngineCore::initialize()", true},
        {"default", "some other warning", false},
        {"qt.qpa.xcb", "GL Type: glx", false},
        {nullptr, "no category", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEngineMessage(c.Category, QString::fromUtf8(c.Message)), c.Engine) << c.Message;

    testkit::LogCapture log;
    testing::internal::CaptureStderr();
    RouteEngineMessagesToLog();
    RouteEngineMessagesToLog();  // a second call changes nothing
    const QLoggingCategory engine("qt.webenginecontext");
    qCInfo(engine) << "GL Type: glx";
    qWarning("Sandboxing disabled by user.");
    qWarning("an ordinary warning");
    // Ends the routing before the results are read, so that it does not carry over into later
    // tests.
    RestoreQtMessages();
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal.find("GL Type"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("Sandboxing"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("an ordinary warning"), std::string::npos) << terminal;
    // A routed line is "QtWebEngine", the category and the message, joined by bars. The count of
    // exactly 1 also proves that the second routing call did not log messages twice. The plain
    // qWarning calls carry the category "default", as the next check expects.
    EXPECT_EQ(log.Count("QtWebEngine|qt.webenginecontext|GL Type: glx"), 1)
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count("QtWebEngine|default|Sandboxing disabled by user."), 1);
    EXPECT_EQ(log.Count("an ordinary warning"), 0);
}

}  // namespace
