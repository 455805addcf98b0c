// The start-up in process against the local servers (data, account, content with the update service,
// the message broker): no update, the login window with the saved user, "로그인", the main bar; closing
// the bar ends the run with exit code 0.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "datastore/StockItems.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "sessions/ProtoClient.h"
#include "shell/LoginFormEx.h"
#include "shell/MainBarFactory.h"
#include "shell/MainFormOpeners.h"
#include "shell/Startup.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

using namespace varnok;

namespace {

class StartupStackTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Data.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}))
            << Data.Output();
        ASSERT_TRUE(Account.StartPython("accountserver.py", {"--port", "0"})) << Account.Output();
        ASSERT_TRUE(Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Content.Output();
        ASSERT_TRUE(Broker.Start()) << Broker.Output();
        TMySettings& settings = MySettings();
        TJson& servers = settings.JO()["Servers"];
        servers["DataServer"] = "127.0.0.1:" + std::to_string(Data.Port());
        servers["AccountServer"] = "127.0.0.1:" + std::to_string(Account.Port());
        servers["MessengerServer"] = "127.0.0.1:" + std::to_string(Account.Port());
        servers["MessageBroker"] = Broker.HostPort();
        servers["ContentServer"] = "127.0.0.1:" + std::to_string(Content.Port());
        servers["UpdateService"] = "127.0.0.1:" + std::to_string(Content.Port());
        settings.SetVuzizuUserId("demo");
        settings.SetVuzizuUserPwd("demo1234");
        settings.SetAutoSaveUserInfo(true);
    }

    // Runs the program's start-up: presses "로그인" as soon as the login window shows, calls
    // AWhileOpen with the main bar once it shows, then closes the bar. Gives the exit code.
    int RunToMainBarAndClose(const std::function<void(QWidget* ABar)>& AWhileOpen) {
        TStartupServices services = DefaultStartupServices();
        services.MakeMainBar = [this] {
            std::unique_ptr<QWidget> bar = MakeMainBar();
            Bar = bar.get();
            return bar;
        };
        bool pressed = false;
        bool closed = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            TLoginFormEx* login = OneFormIfAny<TLoginFormEx>();
            // As a user would, the press waits until both links are up.
            if (!pressed && login && login->isVisible() && JOClientCore().IsConnected() &&
                ProtoClient().IsLinkConnected()) {
                pressed = true;
                EXPECT_EQ(login->IdBox()->text(), QStringLiteral("demo"));
                login->LoginButton()->click();
            }
            if (!closed && Bar && Bar->isVisible()) {
                closed = true;
                SawMainBar = true;
                if (AWhileOpen) AWhileOpen(Bar);
                Bar->close();
            }
        });
        driver.start();
        // The run must not hang the test program when the login never completes.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            if (TLoginFormEx* login = OneFormIfAny<TLoginFormEx>()) login->reject();
        });
        deadline.start(testkit::ScaledMs(10000));
        return RunStartup(services);
    }

    testkit::TempBaseDir Base;
    testkit::LocalServer Data;
    testkit::LocalServer Account;
    testkit::LocalServer Content;
    testkit::Mosquitto Broker;
    testkit::FakeDialogs Dialogs;
    testkit::FakeAppExit Exit;
    QPointer<QWidget> Bar;
    bool SawMainBar = false;
};

TEST_F(StartupStackTest, LoginWithTheSavedUserBringsTheMainBarAndClosingItEndsWithZero) {
    QString caption;
    bool stocksLoaded = false;
    const int rc = RunToMainBarAndClose([&](QWidget* ABar) {
        caption = ABar->windowTitle();
        // The login started the market-data session: the stock list arrives.
        stocksLoaded = testkit::ProcessEventsUntil([] { return StockItems().Count() > 0; }, 5000);
        OpenMainFormWindow("acShowSPLogicForm");
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SawMainBar) << "boxes: " << testing::PrintToString(Dialogs.Texts());
    EXPECT_EQ(caption, QStringLiteral("Varnok "));
    EXPECT_TRUE(stocksLoaded) << "the stock list never came after the login";
    EXPECT_TRUE(Bar.isNull()) << "the bar is destroyed when the loop ends";
    EXPECT_EQ(OneFormIfAny<TLoginFormEx>(), nullptr) << "the login window freed itself";
    EXPECT_EQ(JOClientCore().UserId(), "demo");
    EXPECT_EQ(ClientCore().UserId(), "demo");
    EXPECT_TRUE(Dialogs.Boxes.empty()) << testing::PrintToString(Dialogs.Texts());
    // Closing the bar kept the window set in the settings file before the windows went.
    const TJson saved = ParseJson(testkit::ReadFile(MySettings().FileName()));
    EXPECT_EQ(saved.value("OpenForms", TJson()), TJson::array({"SPLogicForm"})) << saved.dump();
}

}  // namespace
