// The session manager, its factory and the no-broker session, with the scripted broker as maker.

#include <gtest/gtest.h>

#include <stdexcept>

#include "broker/OpenApiCommon.h"
#include "broker/OpenApiCoreFactory.h"
#include "broker/OpenApiDummy.h"
#include "foundation/ProcessContext.h"
#include "kit/FakeOpenApiCore.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok {
namespace {

using testkit::FakeBroker;

// Reduces an event to its id and value, so id 74 with false reads "74=0".
std::string SimpleKey(const openapi::TSimpleEventData& AData) {
    return std::to_string(AData.EventID) + "=" + (AData.Value ? "1" : "0");
}

// Makers of scripted sessions: one new broker per session made, in order.
class FakeMakers {
  public:
    // The installed makers and the unload hooks keep a plain pointer to this object, so it has to
    // outlive every session they build.
    FakeMakers() {
        for (TOpenApiType type : {TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo})
            TOpenApiCoreFactory::SetMaker(type, [this, type](TOpenApiServerType AServerType) {
                auto broker = std::make_shared<FakeBroker>();
                // Runs when the session lets its broker go, which makes Freed a record of the
                // order of shutdown.
                broker->OnUnloadLib = [this, type](TOpenApiCore&) {
                    Freed.push_back(TOpenApiTypeHelper::IdText(type));
                };
                // Keeping a reference here lets a case read a broker's call record, and see that
                // its Core() is null, after the session has ended.
                Brokers.push_back(broker);
                return testkit::NewFakeCore(broker, type, AServerType);
            });
    }
    std::vector<std::shared_ptr<FakeBroker>> Brokers;  // in the order made
    std::vector<std::string> Freed;                    // broker ids in the order they let go
};

// Each case gets new scripted makers and works on the manager and common record of the current
// context.
class OpenApiCoreManTest : public ::testing::Test {
  protected:
    testkit::FakeClock clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    FakeMakers makers;
    TOpenApiCoreMan& man = OpenApiCoreMan();
    TOpenApiCommon& common = TOpenApiCommon::Instance();

    // The sessions end while the makers and what the cases bound them to still exist.
    ~OpenApiCoreManTest() override { CurrentContext().Clear(); }
};

TEST_F(OpenApiCoreManTest, TheSameBrokerGivesTheSameSessionAndTheCommonRecordFollowsTheLatestCall) {
    EXPECT_EQ(common.OpenApiType(), TOpenApiType::oatNone);
    EXPECT_EQ(common.OpenApiServerType(), TOpenApiServerType::stNone);

    const auto first = man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->OpenApiType(), TOpenApiType::oatVuzizu);
    // The session sets up its supports and then loads its library before the manager hands it out,
    // so a caller gets it already loaded.
    EXPECT_EQ(makers.Brokers.front()->Calls, (std::vector<std::string>{"InitSupports", "LoadLib"}));
    EXPECT_EQ(common.OpenApiTypeName(), "부지주");
    EXPECT_EQ(common.OpenApiServerTypeName(), "모의투자");

    // The broker type alone selects the session. Asking with another server builds nothing and
    // leaves the session on stMock, yet the common record moves to stProd, so the two may differ.
    const auto second = man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stProd);
    EXPECT_EQ(second, first);
    EXPECT_EQ(makers.Brokers.size(), 1u);
    EXPECT_EQ(second->OpenApiServerType(), TOpenApiServerType::stMock) << "the session keeps its server";
    EXPECT_EQ(common.OpenApiServerType(), TOpenApiServerType::stProd);

    const auto kiwoom = man.OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stDev);
    EXPECT_NE(kiwoom, first);
    EXPECT_EQ(man.Count(), 2u);
    EXPECT_EQ(man.Find(TOpenApiType::oatKiwoom), kiwoom);
    EXPECT_EQ(common.OpenApiTypeName(), "키움");
    EXPECT_EQ(common.OpenApiServerTypeName(), "개발서버");
    // Asking does not make a session current.
    EXPECT_EQ(CurrentOpenApiCore(), nullptr);

    const struct {
        TOpenApiType Type;
        TOpenApiServerType Server;
        const char* TypeName;
        const char* ServerName;
    } names[] = {{TOpenApiType::oatNone, TOpenApiServerType::stNone, "", ""},
                 {TOpenApiType::oatVuzizu, TOpenApiServerType::stProd, "부지주", "운영서버"},
                 {TOpenApiType::oatKiwoom, TOpenApiServerType::stMock, "키움", "모의투자"},
                 {TOpenApiType::oatKyobo, TOpenApiServerType::stDev, "교보", "개발서버"}};
    // The names follow the values set on the common record directly; no session has to exist for
    // them.
    for (const auto& n : names) {
        common.SetOpenApiType(n.Type);
        common.SetOpenApiServerType(n.Server);
        EXPECT_EQ(common.OpenApiTypeName(), n.TypeName);
        EXPECT_EQ(common.OpenApiServerTypeName(), n.ServerName);
    }
}

TEST_F(OpenApiCoreManTest, FreeingTheOthersKeepsTheNamedBrokerAndAFreedBrokerIsBuiltAnew) {
    // With no sessions the call is a no-op, so callers need not check the count first.
    man.FreeOtherApiCores(TOpenApiType::oatKiwoom);  // nothing to free
    EXPECT_EQ(man.Count(), 0u);

    man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock);
    const auto kiwoom = man.OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock);
    man.OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
    // Sessions were made as vuzizu, kiwoom, kyobo. Freeing goes from the newest back and skips the
    // one named, so kyobo is let go before vuzizu.
    man.FreeOtherApiCores(TOpenApiType::oatKiwoom);
    EXPECT_EQ(makers.Freed, (std::vector<std::string>{"kyobo", "vuzizu"})) << "the last made goes first";
    EXPECT_EQ(man.Count(), 1u);
    EXPECT_EQ(man.Find(TOpenApiType::oatKiwoom), kiwoom);
    EXPECT_EQ(man.Find(TOpenApiType::oatVuzizu), nullptr);
    // The case kept no reference to these two sessions, so the manager's was the last one and they
    // are destroyed, not merely shut down.
    EXPECT_EQ(makers.Brokers[0]->Core(), nullptr) << "the Vuzizu session is gone";
    EXPECT_EQ(makers.Brokers[2]->Core(), nullptr) << "the Kyobo session is gone";
    EXPECT_FALSE(kiwoom->IsShutDown());

    // The earlier server choice went with the freed session, so the new one takes stProd. Index 3
    // is the fourth broker made, while the freed ones stay in the list at 0 and 2.
    const auto vuzizu = man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stProd);
    ASSERT_EQ(makers.Brokers.size(), 4u) << "a freed broker is built anew";
    EXPECT_EQ(makers.Brokers[3]->Core(), vuzizu.get());
    EXPECT_EQ(vuzizu->OpenApiServerType(), TOpenApiServerType::stProd);
    EXPECT_EQ(man.Count(), 2u);
}

TEST_F(OpenApiCoreManTest, ABadBrokerOrAThrowingMakerStoresNothing) {
    // Replaces the fixture's maker with one that fails, to see that the exception reaches the
    // caller and leaves no half-made entry.
    TOpenApiCoreFactory::SetMaker(TOpenApiType::oatKyobo,
                                  [](TOpenApiServerType) -> std::shared_ptr<TOpenApiCore> {
                                      throw std::runtime_error("control missing");
                                  });
    // The manager has to compare the built session's broker with the one asked for; otherwise a
    // session would be filed under the wrong type.
    TOpenApiCoreFactory::SetMaker(TOpenApiType::oatKiwoom, [](TOpenApiServerType AServerType) {
        // a session serving another broker than the one asked for
        return testkit::NewFakeCore(std::make_shared<FakeBroker>(), TOpenApiType::oatVuzizu, AServerType);
    });
    // 4 and -1 match no broker that has a maker, and give null instead of an exception.
    const struct {
        TOpenApiType Type;
        bool Throws;
    } cases[] = {{static_cast<TOpenApiType>(4), false},
                 {static_cast<TOpenApiType>(-1), false},
                 {TOpenApiType::oatKiwoom, false},
                 {TOpenApiType::oatKyobo, true}};
    // The checks after each call also run after the throwing one, so the count and the common
    // record must be left untouched on every failing path, which means the record may be written
    // only once a session is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        if (c.Throws)
            EXPECT_THROW(man.OpenApiCore(c.Type, TOpenApiServerType::stMock), std::runtime_error);
        else
            EXPECT_EQ(man.OpenApiCore(c.Type, TOpenApiServerType::stMock), nullptr);
        EXPECT_EQ(man.Count(), 0u);
        EXPECT_EQ(common.OpenApiType(), TOpenApiType::oatNone);
        EXPECT_EQ(common.OpenApiServerType(), TOpenApiServerType::stNone);
    }
    // The table's own makers: a broker whose session is not built gives none; Kiwoom's is built.
    TOpenApiCoreFactory::ResetMaker(TOpenApiType::oatKyobo);
    TOpenApiCoreFactory::ResetMaker(TOpenApiType::oatKiwoom);
    // These calls go straight to the factory. What it builds is not stored by the manager, which
    // is why the count at the end is 1 and not 2.
    EXPECT_EQ(TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock),
              nullptr);
    EXPECT_NE(TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock),
              nullptr);
    // A working maker afterwards stores its session as usual.
    EXPECT_NE(man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock), nullptr);
    EXPECT_EQ(man.Count(), 1u);
}

// A process-wide component a broker binds its session to (a control's host, a library): it keeps
// the session's handler until the session lets go.
struct FakeComponent {
    std::function<void()> Handler;
    int Raised = 0;
    void Raise() {
        ++Raised;
        // Raising without a handler is allowed and does nothing, which is the state after a
        // session has let go.
        if (Handler) Handler();
    }
};

TEST_F(OpenApiCoreManTest, AFreedSessionHearsNothingFromItsComponentsAndIsNoLongerCurrent) {
    FakeComponent component;
    int heard = 0;
    bool wholeAtUnload = false;
    // The maker and its hooks refer to locals of this case, so the session has to be unloaded
    // before the case returns.
    TOpenApiCoreFactory::SetMaker(TOpenApiType::oatKyobo, [&](TOpenApiServerType AServerType) {
        auto broker = std::make_shared<FakeBroker>();
        makers.Brokers.push_back(broker);
        broker->OnLoadLib = [&](TOpenApiCore& ACore) {
            // The handler holds the session by plain pointer and does not keep it alive. A call
            // after the session's end would reach a destroyed object, so unloading has to remove
            // the handler first.
            component.Handler = [&heard, core = &ACore] {
                // reaches into the session, as a broker's handler does
                core->PostSimpleEvent(82, false);
                ++heard;
            };
        };
        // The hook is stored in the broker itself. Capturing the shared pointer would make the
        // broker own itself and never be released, so a plain pointer is taken.
        broker->OnUnloadLib = [&, b = broker.get()](TOpenApiCore&) {
            wholeAtUnload = b->Core() != nullptr;  // the broker's own part still exists
            component.Handler = nullptr;
        };
        return testkit::NewFakeCore(broker, TOpenApiType::oatKyobo, AServerType);
    });
    auto kyobo = man.OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
    // Gives the manager a second session to keep, so that freeing the others below leaves a count
    // of 1.
    man.OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone);
    SetCurrentOpenApiCore(kyobo);
    // Shows that the handler is really bound, without which the silence checked later would prove
    // nothing.
    component.Raise();
    EXPECT_EQ(heard, 1);
    // The reference stays valid after the session ends, because makers still owns the broker.
    FakeBroker& broker = *makers.Brokers.back();

    // A screen still holds the session while the manager frees it.
    std::shared_ptr<TOpenApiCore> screenHeld = kyobo;
    kyobo.reset();
    // Freeing shuts the session down at once, even though another holder remains. Waiting for the
    // last reference would leave the handler bound for as long as a screen held on.
    man.FreeOtherApiCores(TOpenApiType::oatNone);
    EXPECT_EQ(man.Count(), 1u);
    // The current session is reset along with the freeing, so code asking for it gets null instead
    // of a session that is shut down.
    EXPECT_EQ(CurrentOpenApiCore(), nullptr);
    EXPECT_EQ(CurrentCore(), nullptr);
    EXPECT_TRUE(wholeAtUnload);
    EXPECT_EQ(broker.CallCount("UnloadLib"), 1);
    EXPECT_TRUE(screenHeld->IsShutDown());
    EXPECT_FALSE(screenHeld->Active());

    // Watching starts only after the freeing, so an event counted here could come only from the
    // raise that follows.
    testkit::OpenApiEventRecorder events;
    events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey);
    component.Raise();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(events.Count(), 0u);

    // The last holder lets go: the broker is not asked to let go twice.
    screenHeld.reset();
    EXPECT_EQ(broker.Core(), nullptr);
    EXPECT_EQ(makers.Brokers.back()->CallCount("UnloadLib"), 1);
}

TEST_F(OpenApiCoreManTest, TheEndOfTheManagerFreesEverySessionNewestFirst) {
    std::vector<std::string> freed;
    {
        // The scope has a context of its own, so the manager made inside it is separate from the
        // fixture's and can be ended without touching that one.
        TContextScope scope;
        FakeMakers inner;
        OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
        // Being current must not keep a session alive: after the clearing this one is destroyed
        // like the other.
        SetCurrentOpenApiCore(
            OpenApiCoreMan().OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock));
        // Cleared by hand because inner is declared after scope and so destroyed before it; the
        // unload hooks need inner to be there still.
        scope.Context().Clear();
        // Copied out because inner ends with the block.
        freed = inner.Freed;
        EXPECT_EQ(inner.Brokers[0]->Core(), nullptr);
        EXPECT_EQ(inner.Brokers[1]->Core(), nullptr);
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"vuzizu", "kyobo"}));
}

TEST_F(OpenApiCoreManTest, TheStartUpFreesTheOtherSessionsOnlyWhenOneIsCurrent) {
    // Nothing current: the manager is not even made.
    {
        TContextScope scope;
        // Asked before the count is taken, so anything this call may create is already included in
        // it.
        EXPECT_EQ(CurrentOpenApiCore(), nullptr);
        const size_t objects = scope.Context().Count();
        FreeOtherOpenApiCoresAtStartup();
        EXPECT_EQ(scope.Context().Count(), objects);
    }
    man.OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock);
    man.OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
    const auto kiwoom = man.OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock);
    // Three sessions exist but none is current, so there is none to keep the others out for, and
    // all three stay.
    FreeOtherOpenApiCoresAtStartup();
    EXPECT_EQ(man.Count(), 3u);
    // The current session decides which broker survives; the start-up call takes no argument.
    SetCurrentOpenApiCore(kiwoom);
    FreeOtherOpenApiCoresAtStartup();
    EXPECT_EQ(man.Count(), 1u);
    EXPECT_EQ(man.Find(TOpenApiType::oatKiwoom), kiwoom);
    EXPECT_EQ(CurrentCore(), kiwoom);
}

// ---- the no-broker session ----

TEST(OpenApiDummy, LogsInAtOnceButNeverBecomesActiveNorLoadsAnything) {
    testkit::FakeClock clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    // Goes through the manager like any broker, so this also covers that oatNone yields a session
    // and not null.
    const auto core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone);
    ASSERT_NE(dynamic_cast<TOpenApiDummy*>(core.get()), nullptr);
    EXPECT_EQ(core->OpenApiType(), TOpenApiType::oatNone);
    EXPECT_EQ(TOpenApiCommon::Instance().OpenApiTypeName(), "");

    // Set up before the login because its events come from inside that call.
    testkit::OpenApiEventRecorder events;
    events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey)
        .Watch<openapi::TLoginResult>("Login",
                                      [](const openapi::TLoginResult& A) {
                                          return std::to_string(A.IsSuccess) + "|" +
                                                 std::to_string(A.ErrorCode) + "|" + A.ErrorMsg;
                                      })
        .Watch<TLoginRespHTS>("HTS", [](const TLoginRespHTS& A) { return A.LoginReq.UserId; })
        .Watch<TAcctPwdOutParams>("Pwd");
    int done = 0;
    // The callback receives the session as its sender and runs before RequestLogin returns, so a
    // caller must have its own state ready beforehand.
    core->RequestLogin(TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stNone, false, false, false),
                       [&](const void* ASender) {
                           EXPECT_EQ(ASender, core.get());
                           ++done;
                       });
    EXPECT_EQ(done, 1) << "completed at once, inside the call";
    EXPECT_EQ(core->HTSLoginInfo().UserId, "hong");
    // Password events are being watched, so an answer to this request would show up in the list
    // compared below. There is none.
    core->VerifyAcctPwd(TAcctPwdInParams{"1111", "0000", false, false});
    // The request to become active is ignored, so Active() stays false even after a successful
    // login.
    core->SetActive(true);
    EXPECT_FALSE(core->Active());
    // Lets queued or delayed work run, so that a second completion or a late event would be
    // noticed.
    testkit::RunEventsFor(50);
    EXPECT_EQ(done, 1);
    // No accounts (2), no stock master (3), no password answer, no start (1).
    EXPECT_EQ(events.Texts(), (std::vector<std::string>{"HTS|etNone|hong", "Login|etNone|1|0|"}));
    EXPECT_EQ(core->GetAcctNoForDisp("12345678901234"), "12345678901234");

    // The closing-tick run ends at its first step.
    events.Clear();
    // A short interval makes the timer fire almost at once instead of at its normal pace.
    core->CloseCheItemsTimer().setInterval(1);
    core->CloseCheItemsTimer().start();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !core->CloseCheItemsTimer().isActive(); }));
    // The index has moved by one step only, and the run ends with a single event of id 74 and
    // value false.
    EXPECT_EQ(core->CloseCheItemsIdx(), 1);
    EXPECT_EQ(events.Texts(), (std::vector<std::string>{"Simple|etNone|74=0"}));
}

}  // namespace
}  // namespace varnok
