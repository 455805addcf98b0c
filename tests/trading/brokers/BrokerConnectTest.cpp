// The broker choice: the "증권사 연결" window over each broker's stand-in (choose, log in, see the
// accounts, verify an account password, switch brokers, a refused login), what the settings and the
// logs keep of it, the run command's exchanges with the README's user, and the session the start-up
// makes current.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "broker/OpenApiCoreFactory.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "kit/BrokerDrivers.h"
#include "kit/FakeOpenApiCore.h"
#include "kit/Kit.h"
#include "trading/BrokerConnect.h"
#include "trading/BrokerConnectForm.h"
#include "uikit/FormHolders.h"

namespace varnok {
namespace {

using brokers::TBroker;
using nlohmann::json;

std::string ReadAll(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every file below the folders, as one text.
std::string FilesText(const std::vector<std::string>& AFolders) {
    std::string text;
    for (const std::string& folder : AFolders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
            if (entry.is_regular_file()) text += ReadAll(entry.path().string()) + "\n";
    }
    return text;
}

// What a user does in the window: picks the broker and the server, types, presses "연결".
void Choose(TBrokerConnectForm& AForm, TOpenApiType ABroker, const TLoginInfo& AInfo,
            TOpenApiServerType AServer = TOpenApiServerType::stMock) {
    AForm.BrokerBox()->setCurrentIndex(AForm.BrokerBox()->findData(static_cast<int>(ABroker)));
    AForm.ServerBox()->setCurrentIndex(AForm.ServerBox()->findData(static_cast<int>(AServer)));
    AForm.UserIdEdit()->setText(QString::fromStdString(AInfo.UserId));
    AForm.UserPwdEdit()->setText(QString::fromStdString(AInfo.UserPwd));
    AForm.CertPwdEdit()->setText(QString::fromStdString(AInfo.CertPwd));
    AForm.ConnectButton()->click();
}

std::vector<std::string> ListedAccounts(const TBrokerConnectForm& AForm) {
    std::vector<std::string> lines;
    for (int i = 0; i < AForm.AccountList()->count(); ++i)
        lines.push_back(AForm.AccountList()->item(i)->text().toStdString());
    return lines;
}

bool ListsAccount(const TBrokerConnectForm& AForm, const std::string& ADisplayed) {
    for (const std::string& line : ListedAccounts(AForm))
        if (line.rfind(ADisplayed, 0) == 0) return true;
    return false;
}

std::string Message(const TBrokerConnectForm& AForm) {
    return AForm.MessageLabel()->text().toStdString();
}

// ---- each broker over its stand-in ----

class BrokerConnect : public testing::TestWithParam<TOpenApiType> {
  protected:
    void TearDown() override {
        FreeOneForm<TBrokerConnectForm>();
        B.reset();
    }
    // Logs in through the window; the broker's answer has arrived when it returns true.
    bool LogInThroughWindow(TBroker& ABroker, bool ARefused, TBrokerConnectForm*& AForm) {
        const TLoginInfo info = ABroker.Login(ARefused);
        AForm = ShowBrokerConnectForm();
        Choose(*AForm, ABroker.Type(), info);
        TBrokerConnectForm* form = AForm;
        return ABroker.Pump([form] { return !form->IsLoggingIn(); });
    }
    bool Verified(TBroker& ABroker, const std::string& APassword) {
        const auto core = CurrentCore();
        ABroker.Core = core;
        ABroker.BeforeVerify(APassword);
        core->VerifyAcctPwd(TAcctPwdInParams{ABroker.Account(), APassword, false, false});
        return ABroker.Pump([&] { return core->Accounts().IsAcctPwdVerified(ABroker.Account()); });
    }

    std::unique_ptr<TBroker> B;
};

TEST_P(BrokerConnect, ChoosingLogsInShowsTheAccountsAndTheAccountPasswordVerifies) {
    testkit::LogCapture log;
    B = brokers::MakeBroker(GetParam());
    const TLoginInfo info = B->Login(false);
    TBrokerConnectForm* form = nullptr;
    ASSERT_TRUE(LogInThroughWindow(*B, false, form));

    const auto core = CurrentCore();
    ASSERT_TRUE(core);
    EXPECT_EQ(core->OpenApiType(), GetParam());
    EXPECT_EQ(core->OpenApiServerType(), TOpenApiServerType::stMock);
    EXPECT_EQ(core->HTSLoginInfo().UserId, info.UserId);
    EXPECT_EQ(OpenApiCoreMan().Count(), 1u);
    EXPECT_NE(Message(*form).find("로그인되었습니다."), std::string::npos) << Message(*form);
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount()); }))
        << testing::PrintToString(ListedAccounts(*form));
    EXPECT_EQ(form->AccountList()->count(), core->Accounts().Count());
    // The window keeps no password once the login has it.
    EXPECT_TRUE(form->UserPwdEdit()->text().isEmpty());
    EXPECT_TRUE(form->CertPwdEdit()->text().isEmpty());

    EXPECT_TRUE(Verified(*B, B->Password(true)));

    // The choice is remembered, the broker passwords are not: neither in the settings file nor in a log.
    EXPECT_EQ(MySettings().OpenApiType(), GetParam());
    EXPECT_EQ(RememberedBrokerUserId(GetParam()), info.UserId);
    EXPECT_EQ(RememberedBrokerServerType(), TOpenApiServerType::stMock);
    MyLogEx().Flush();
    const std::string settings = ReadAll(MySettings().FileName());
    const std::string logs = FilesText(std::vector<std::string>{MyLogEx().LogFolder()});
    // Missed once under a loaded clock sweep and never again in a thousand repeats: say what the file
    // and the save's log lines held, so that a next time tells why.
    EXPECT_NE(settings.find(info.UserId), std::string::npos)
        << MySettings().FileName() << " (" << settings.size() << " bytes): " << settings.substr(0, 2000)
        << "\nthe save's log lines:" << [&] {
               std::string lines;
               for (const std::string& line : log.Lines())
                   if (line.find("Settings") != std::string::npos ||
                       line.find("ReplaceFileWhole") != std::string::npos)
                       lines += "\n  " + line;
               return lines;
           }();
    for (const std::string& secret : {info.UserPwd, info.CertPwd}) {
        if (secret.empty()) continue;
        EXPECT_EQ(settings.find(secret), std::string::npos) << secret;
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.Count(secret), 0) << secret;
    }
    EXPECT_FALSE(logs.empty()) << "the log files were written";
}

TEST_P(BrokerConnect, ARefusedLoginShowsTheBrokersReasonAndLetsTheUserTryAgain) {
    B = brokers::MakeBroker(GetParam());
    TBrokerConnectForm* form = nullptr;
    ASSERT_TRUE(LogInThroughWindow(*B, true, form));
    const std::string text = Message(*form);
    const std::string prefix = TOpenApiTypeHelper::ToString(GetParam()) + " 로그인 실패: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "the broker's reason";
    EXPECT_EQ(CurrentCore()->OpenApiType(), GetParam());
    EXPECT_EQ(CurrentCore()->Accounts().Count(), 0);
    EXPECT_EQ(form->AccountList()->count(), 0);
    EXPECT_TRUE(form->ConnectButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Brokers, BrokerConnect,
                         testing::Values(TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom,
                                         TOpenApiType::oatKyobo),
                         [](const testing::TestParamInfo<TOpenApiType>& AInfo) {
                             return std::string(brokers::BrokerName(AInfo.param));
                         });

// Switching: the first broker's session is freed and lets go of its stand-in, the second is current.
struct TSwitch {
    TOpenApiType From, To;
};

class BrokerSwitch : public testing::TestWithParam<TSwitch> {};

TEST_P(BrokerSwitch, TheFirstSessionIsFreedAndTheWindowFollowsTheSecond) {
    // The Vuzizu library reads its exchange from the base folder made last: its stand-in goes second.
    std::unique_ptr<TBroker> to, from;
    if (GetParam().From == TOpenApiType::oatVuzizu) {
        to = brokers::MakeBroker(GetParam().To);
        from = brokers::MakeBroker(GetParam().From);
    } else {
        from = brokers::MakeBroker(GetParam().From);
        to = brokers::MakeBroker(GetParam().To);
    }
    TBrokerConnectForm* form = ShowBrokerConnectForm();
    Choose(*form, from->Type(), from->Login(false));
    ASSERT_TRUE(from->Pump([&] { return !form->IsLoggingIn(); }));
    ASSERT_TRUE(from->Pump([&] { return ListsAccount(*form, from->DisplayedAccount()); }));
    std::weak_ptr<TOpenApiCore> first = CurrentCore();
    from->Core.reset();
    to->Core.reset();
    const std::string fromName = TOpenApiTypeHelper::ToString(GetParam().From),
                      toName = TOpenApiTypeHelper::ToString(GetParam().To);
    EXPECT_EQ(form->StateLabel()->text().toStdString().rfind(fromName, 0), 0u)
        << form->StateLabel()->text().toStdString();

    // Only chosen, not yet logged in: the state line names the chosen broker first.
    form->BrokerBox()->setCurrentIndex(form->BrokerBox()->findData(static_cast<int>(GetParam().To)));
    const std::string chosen = form->StateLabel()->text().toStdString();
    EXPECT_EQ(chosen.rfind(toName + " 로그인 전", 0), 0u) << chosen;

    Choose(*form, to->Type(), to->Login(false));
    ASSERT_TRUE(to->Pump([&] { return !form->IsLoggingIn(); }));
    EXPECT_TRUE(first.expired()) << "nobody holds the first session";
    EXPECT_EQ(OpenApiCoreMan().Find(GetParam().From), nullptr);
    EXPECT_EQ(OpenApiCoreMan().Count(), 1u);
    from->ExpectLetGo();
    ASSERT_TRUE(CurrentCore());
    EXPECT_EQ(CurrentCore()->OpenApiType(), GetParam().To);
    EXPECT_NE(Message(*form).find("로그인되었습니다."), std::string::npos) << Message(*form);
    ASSERT_TRUE(to->Pump([&] { return ListsAccount(*form, to->DisplayedAccount()); }));
    EXPECT_FALSE(ListsAccount(*form, from->DisplayedAccount()));
    EXPECT_EQ(MySettings().OpenApiType(), GetParam().To);
    FreeOneForm<TBrokerConnectForm>();
}

INSTANTIATE_TEST_SUITE_P(Brokers, BrokerSwitch,
                         testing::Values(TSwitch{TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom},
                                         TSwitch{TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo},
                                         TSwitch{TOpenApiType::oatKyobo, TOpenApiType::oatVuzizu}),
                         [](const testing::TestParamInfo<TSwitch>& AInfo) {
                             return std::string(brokers::BrokerName(AInfo.param.From)) + "To" +
                                    brokers::BrokerName(AInfo.param.To);
                         });

// ---- the run command's exchanges and the README's user ----

class ReadmeUser : public testing::TestWithParam<TOpenApiType> {};

json SeededExchange(const std::string& AFolder) {
    const std::string out = AFolder + "exchange.json";
    const std::string command = std::string("/usr/bin/python3 ") + VARNOK_SOURCE_DIR +
                                "/localstack/exchange_seed.py --clock manual --count 40 --out " + out;
    if (std::system(command.c_str()) != 0) return json();
    return json::parse(ReadAll(out), nullptr, false);
}

TEST_P(ReadmeUser, LogsInToTheBrokerThroughItsOwnLoginWindowAndSeesTheAccounts) {
    testkit::TempBaseDir seedDir;
    const json exchange = SeededExchange(seedDir.Path());
    ASSERT_TRUE(exchange.is_object());
    // The run command's user, as the README gives it.
    const TLoginInfo readme =
        TLoginInfo::Create("vzuser", "vzpw", "vzcert", TOpenApiServerType::stMock, false, false, false);
    std::unique_ptr<vuzizu::testkit::VuzizuStandIn> vuzizu;
    std::unique_ptr<kiwoom::testkit::KiwoomStandIn> kiwoom;
    switch (GetParam()) {
        case TOpenApiType::oatVuzizu:
            vuzizu = std::make_unique<vuzizu::testkit::VuzizuStandIn>(exchange);
            break;
        case TOpenApiType::oatKiwoom:
            kiwoom = std::make_unique<kiwoom::testkit::KiwoomStandIn>(exchange);
            // The program's filler types into the control's login window on the wall clock (its wait
            // for the window would pass before the window shows on a clock that only its sleeps move);
            // the stand-in's user confirms.
            break;
        default:
            kyobo::testkit::FreshHost(exchange.dump());
            break;
    }
    TBrokerConnectForm* form = ShowBrokerConnectForm();
    Choose(*form, GetParam(), readme);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->IsLoggingIn(); }, 30000)) << Message(*form);
    ASSERT_TRUE(CurrentCore());
    EXPECT_NE(Message(*form).find("로그인되었습니다."), std::string::npos) << Message(*form);
    EXPECT_EQ(CurrentCore()->OpenApiType(), GetParam());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->AccountList()->count() == 2; }))
        << testing::PrintToString(ListedAccounts(*form));
    // Two accounts, two lines that tell them apart (a broker's display form may shorten a number).
    const std::vector<std::string> lines = ListedAccounts(*form);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], lines[1]);
    const char* first = GetParam() == TOpenApiType::oatKyobo    ? "5550-12345-01"
                        : GetParam() == TOpenApiType::oatKiwoom ? "5550-1234-501"
                                                                : "55501234501";
    EXPECT_NE(lines[0].find(first), std::string::npos) << lines[0];
    std::vector<std::string> numbers;
    for (const auto& account : CurrentCore()->Accounts().List()) numbers.push_back(account->AcctNo);
    EXPECT_EQ(numbers, (std::vector<std::string>{"55501234501", "55501234502"}));
    FreeOneForm<TBrokerConnectForm>();
    OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
}

INSTANTIATE_TEST_SUITE_P(Brokers, ReadmeUser, brokers::ThreeBrokers(), brokers::BrokerCaseName);

// ---- what the window asks before it connects ----

TEST(BrokerConnectInput, MissingValuesAreNamedAndNothingIsObtained) {
    struct TCase {
        TOpenApiType Broker;
        TOpenApiServerType Server;
        std::string Id, Pwd, Cert, Problem;
    };
    const std::vector<TCase> cases = {
        {TOpenApiType::oatVuzizu, TOpenApiServerType::stMock, "", "pw", "", "아이디를 입력하세요."},
        {TOpenApiType::oatKiwoom, TOpenApiServerType::stMock, "id", "", "", "비밀번호를 입력하세요."},
        // The real server asks for the certificate; without it a library may take the mock server.
        {TOpenApiType::oatVuzizu, TOpenApiServerType::stProd, "id", "pw", "",
         "인증서 비밀번호를 입력하세요."},
        {TOpenApiType::oatKiwoom, TOpenApiServerType::stProd, "id", "pw", "",
         "인증서 비밀번호를 입력하세요."},
        // Kyobo's own login window always asks for it.
        {TOpenApiType::oatKyobo, TOpenApiServerType::stMock, "id", "pw", "", "인증서 비밀번호를 입력하세요."},
        {TOpenApiType::oatVuzizu, TOpenApiServerType::stMock, "id", "pw", "", ""},
        {TOpenApiType::oatKiwoom, TOpenApiServerType::stProd, "id", "pw", "cert", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BrokerLoginInputProblem(c.Broker, c.Server, c.Id, c.Pwd, c.Cert), c.Problem)
            << TOpenApiTypeHelper::IdText(c.Broker) << "|" << c.Id << "|" << c.Pwd;

    TBrokerConnectForm* form = ShowBrokerConnectForm();
    Choose(*form, TOpenApiType::oatKyobo,
           TLoginInfo::Create("kbuser", "kbpw", "", TOpenApiServerType::stMock, false, false, false));
    EXPECT_EQ(Message(*form), "인증서 비밀번호를 입력하세요.");
    EXPECT_EQ(OpenApiCoreMan().Count(), 0u);
    EXPECT_FALSE(form->IsLoggingIn());
    EXPECT_EQ(form->UserPwdEdit()->text(), "kbpw") << "kept for the user to complete";

    // A broker whose component cannot be bound: the user is told, the log has the cause.
    testkit::LogCapture log;
    TOpenApiCoreFactory::SetMaker(
        TOpenApiType::oatKiwoom,
        [](TOpenApiServerType) -> std::shared_ptr<TOpenApiCore> { throw std::runtime_error("no control"); });
    Choose(*form, TOpenApiType::oatKiwoom,
           TLoginInfo::Create("khuser", "khpw", "", TOpenApiServerType::stMock, false, false, false));
    EXPECT_EQ(Message(*form), "키움 연결을 준비할 수 없습니다.");
    EXPECT_FALSE(form->IsLoggingIn());
    EXPECT_EQ(CurrentCore(), nullptr);
    EXPECT_TRUE(log.Has("Exception>TBrokerConnectForm.UseOpenApiCore|Exception=no control"))
        << testing::PrintToString(log.Lines());
    TOpenApiCoreFactory::ResetMaker(TOpenApiType::oatKiwoom);
    FreeOneForm<TBrokerConnectForm>();
}

// ---- what the settings file keeps of the choice ----

TEST(BrokerConnectSettings, AnEditedOrDamagedChoiceReadsAsNoChoice) {
    // The file is anyone's to edit: a member of the wrong kind or an unknown server counts as absent.
    const std::vector<std::pair<TJson, std::string>> damaged = {
        {TJson("text"), "section of another kind"},
        {TJson{{"ServerType", "1"}, {"UserIds", TJson::array()}}, "members of other kinds"},
        {TJson{{"ServerType", 7}, {"UserIds", {{"kiwoom", 5}}}}, "unknown server, id of another kind"},
        {TJson{{"ServerType", 3}, {"UserIds", {{"kiwoom", TJson::object()}}}},
         "the development server is not chosen"},
    };
    for (const auto& [section, why] : damaged) {
        MySettings().JO()["BrokerConnect"] = section;
        EXPECT_EQ(RememberedBrokerServerType(), TOpenApiServerType::stMock) << why;
        EXPECT_EQ(RememberedBrokerUserId(TOpenApiType::oatKiwoom), "") << why;
    }
    // A choice over a damaged section replaces it.
    RememberBrokerChoice(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd, "khuser");
    EXPECT_EQ(RememberedBrokerServerType(), TOpenApiServerType::stProd);
    EXPECT_EQ(RememberedBrokerUserId(TOpenApiType::oatKiwoom), "khuser");
    EXPECT_EQ(RememberedBrokerUserId(TOpenApiType::oatVuzizu), "");
    EXPECT_EQ(MySettings().OpenApiType(), TOpenApiType::oatKiwoom);
}

// ---- the start-up's session ----

class FakeMakers {
  public:
    FakeMakers() {
        for (TOpenApiType type : {TOpenApiType::oatNone, TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom,
                                  TOpenApiType::oatKyobo})
            TOpenApiCoreFactory::SetMaker(type, [type](TOpenApiServerType AServerType) {
                return NewOpenApiCore<testkit::FakeOpenApiCore>(std::make_shared<testkit::FakeBroker>(), type,
                                                                AServerType);
            });
    }
};

class StartupSession : public testing::TestWithParam<TOpenApiType> {};

TEST_P(StartupSession, TheBrokerTheSettingsNameIsCurrentAndTheOthersAreFreed) {
    FakeMakers makers;
    // Sessions of every broker exist before (tests, an earlier choice).
    for (TOpenApiType type :
         {TOpenApiType::oatNone, TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo})
        ASSERT_TRUE(OpenApiCoreMan().OpenApiCore(type, TOpenApiServerType::stMock));
    MySettings().SetOpenApiType(GetParam());
    UseStartupOpenApiCore();
    FreeOtherOpenApiCoresAtStartup();
    ASSERT_TRUE(CurrentCore());
    EXPECT_EQ(CurrentCore()->OpenApiType(), GetParam());
    EXPECT_EQ(OpenApiCoreMan().Count(), 1u);
    EXPECT_EQ(OpenApiCoreMan().Find(GetParam()), CurrentCore());
    OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupSession,
                         testing::Values(TOpenApiType::oatNone, TOpenApiType::oatVuzizu,
                                         TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo),
                         [](const testing::TestParamInfo<TOpenApiType>& AInfo) {
                             return std::string(AInfo.param == TOpenApiType::oatNone
                                                    ? "NoBroker"
                                                    : brokers::BrokerName(AInfo.param));
                         });

TEST(StartupSessionFault, ABrokerWithoutASessionLeavesTheNoBrokerSessionCurrent) {
    FakeMakers makers;
    testkit::LogCapture log;
    // The broker's session cannot be made: its construction fails, or the factory gives none.
    TOpenApiCoreFactory::SetMaker(
        TOpenApiType::oatKiwoom,
        [](TOpenApiServerType) -> std::shared_ptr<TOpenApiCore> { throw std::runtime_error("no control"); });
    TOpenApiCoreFactory::SetMaker(TOpenApiType::oatKyobo, nullptr);
    for (TOpenApiType type : {TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo}) {
        SetCurrentOpenApiCore(nullptr);
        MySettings().SetOpenApiType(type);
        UseStartupOpenApiCore();
        FreeOtherOpenApiCoresAtStartup();
        ASSERT_TRUE(CurrentCore()) << TOpenApiTypeHelper::IdText(type);
        EXPECT_EQ(CurrentCore()->OpenApiType(), TOpenApiType::oatNone);
        EXPECT_EQ(log.Count("UseStartupOpenApiCore|no session for " + TOpenApiTypeHelper::IdText(type)), 1);
    }
    OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
}

}  // namespace
}  // namespace varnok
