/*
 * Hosts the broker control and stands between it and the rest of the program. CommAgent() makes
 * the control on demand, ties its events to the Do... relays and starts the connection poll; the
 * relays serve the layer's own consumers before the optional session hooks. A successful login
 * leads to realtime registrations and an immediate poll, and PollConnection turns a changed state
 * into connect or disconnect work. Worker threads handle the broker's windows through FDesktop and
 * pause on a shared condition variable, so that StopWorker can end them early. Shutdown joins the
 * workers before the control goes.
 */
#include "broker/kyobo/CommAgent.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "broker/kyobo/RecordKit.h"
#include "broker/kyobo/Request.h"
#include "foundation/AppExit.h"
#include "foundation/Core.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

namespace {

using platform::TWindowHandle;
using platform::kyobo::kDialogClass;
using platform::kyobo::kLoginCaption;
using platform::kyobo::kNoticeCaption;
using platform::kyobo::kUpdateCaption;
using platform::kyobo::kUpdateText;

// Reads the bytes unchanged; a file that cannot be opened gives an empty text, not an error.
std::string ReadFile(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Decodes UTF-8 so that each character counts once, which the login filler needs for its caret
// positions. For the bytes ED 95 9C the length is 3: ED & 0F gives D, adding the six bits of 95
// gives 355, and those of 9C give D55C, one Hangul syllable.
std::u32string Utf32(const std::string& AText) {
    std::u32string out;
    for (size_t i = 0; i < AText.size();) {
        const auto b = static_cast<unsigned char>(AText[i]);
        // The top bits of the lead byte choose the length. A byte that cannot lead a sequence
        // counts as one character of its own value, so the loop moves on whatever the input.
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        // The second test keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k < len && i + static_cast<size_t>(k) < AText.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(AText[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(len);
    }
    return out;
}

}  // namespace

TCustomCommAgent& CustomCommAgent() {
    return ContextOwned<TCustomCommAgent>();
}

TCustomCommAgent::TCustomCommAgent() {
    FCheckConnTimer.setInterval(1000);
    // FMainContext is the receiver, so the poll runs in the thread that owns this object and stops
    // being called once the context is destroyed.
    QObject::connect(&FCheckConnTimer, &QTimer::timeout, FMainContext.get(),
                     [this] { RunLogged("TCustomCommAgent.CheckConn", [this] { PollConnection(); }); });
    // The watcher needs only FDesktop, so it can start before there is a control; the poll timer
    // waits for CommAgent().
    CreateCheckOpenApiUpdateThread();
}

TCustomCommAgent::~TCustomCommAgent() {
    FCheckConnTimer.stop();
    // The workers first: a filler may be clicking a window of the control's.
    FreeCheckOpenApiUpdateThread();
    // The list is emptied under the lock but joined outside it: a join can take as long as a
    // worker's current step, and RunningWorkers and StartWorker need the same lock.
    std::vector<TWorker> workers;
    {
        std::lock_guard<std::mutex> g(FWorkersLock);
        workers.swap(FWorkers);
    }
    for (TWorker& w : workers) StopWorker(w);
    FreeCommAgent();
}

// ---- the control ----

TKyoboCommAgent& TCustomCommAgent::CommAgent() {
    // Nearly every pass-through below comes through here, so the first of them makes the control.
    // After FreeCommAgent the next call makes a new one and reads the configuration again.
    if (!FCommAgent) {
        const std::string config =
            FConfigText.empty() ? ReadFile(BaseDir() + "Kyobo/exchange.json") : FConfigText;
        FCommAgent = std::make_unique<TKyoboCommAgent>(config, FDesktop);
        FCommAgent->OnReceiveLogInYN = [this](int AFlag) {
            RunLogged("TCustomCommAgent.ReceiveLogInYN", [&] { DoLogIn(AFlag); });
        };
        FCommAgent->OnReceiveTrData = [this](int AId, const std::string& ATr, const std::string& AData,
                                             int ALen, const std::string& APreNext, const std::string& ACode,
                                             const std::string& AMsg, const std::string& ASplm) {
            RunLogged("TCustomCommAgent.ReceiveTrData",
                      [&] { DoTrData(AId, ATr, AData, ALen, APreNext, ACode, AMsg, ASplm); });
        };
        FCommAgent->OnReceiveFidData = [this](int AId, const std::string& ATr, const TFidRows& ARows,
                                              const std::string& APreNext, const std::string& APreNextString,
                                              const std::string& ACode, const std::string& AMsg) {
            RunLogged("TCustomCommAgent.ReceiveFidData",
                      [&] { DoFidData(AId, ATr, ARows, APreNext, APreNextString, ACode, AMsg); });
        };
        FCommAgent->OnReceiveRealData = [this](const std::string& ACode, int AType,
                                               const std::string& AData) {
            RunLogged("TCustomCommAgent.ReceiveRealData", [&] { DoRealData(ACode, AType, AData); });
        };
        // Started only once the control and its handlers are in place; PollConnection has nothing
        // to look at before that.
        FCheckConnTimer.start();
    }
    return *FCommAgent;
}

void TCustomCommAgent::FreeCommAgent() {
    FCheckConnTimer.stop();
    FCommAgent.reset();
}

bool TCustomCommAgent::IsCommAgentConnected() const {
    return FCommAgent && FCommAgent->CommGetConnectState() > 0;
}

void TCustomCommAgent::PollConnection() {
    if (!FCommAgent) return;
    // Only state 1 counts as connected here, and only a change from the last look does any work,
    // so a steady link costs one comparison per poll.
    const bool connected = FCommAgent->CommGetConnectState() == 1;
    if (connected == FIsConnected) return;
    // Stored before the hooks run, so a poll made from inside a hook sees no change and does not
    // report it twice.
    FIsConnected = connected;
    if (connected) {
        // The request manager hears of the link first, so that requests the OnConnect hook makes
        // find it already told.
        RequestMan().LinkRestored();
        if (OnConnect) OnConnect(this);
        return;
    }
    // The session knows the link is down before it hears what the link left unanswered, so that what
    // it does on those answers (asking for the unfilled orders) does not go out on a dead link.
    if (OnDisconnect) OnDisconnect(this);
    // What was outstanding will not be answered: its requests end now and free their slots.
    RequestMan().FailOutstanding("접속이 끊어졌습니다.");
}

// ---- relays ----

void TCustomCommAgent::DoLogIn(int nLogInYN) {
    // The one login rule of the layer: the flag 1 is a login, anything else is not.
    FIsLoggedIn = nLogInYN == 1;
    // The user id must be read before StartDefaultRealCodes, which uses it as the key of three
    // registrations.
    FUserId = GetLoginInfo("USER_ID");
    FUserName = GetLoginInfo("USER_NAME");
    if (FIsLoggedIn) {
        StartDefaultRealCodes();
        // This joins the watcher, but its pause is woken at once, so the main thread does not sit
        // out the rest of the second.
        FreeCheckOpenApiUpdateThread();
        // The login proves the connection: from here on the poll compares with it, so that a drop in
        // the first second after the login is a change it sees.
        PollConnection();
    }
    // The hook gets the raw flag, for failed logins too. On a good login the registrations are
    // already made, and OnConnect has already run if the poll just saw the link come up.
    if (OnReceiveLogInYN) OnReceiveLogInYN(this, nLogInYN);
}

void TCustomCommAgent::DoTrData(int nRqID, const std::string& sTrCode, const std::string& sData,
                                int nDataLength, const std::string& sPreNext, const std::string& sErrorCode,
                                const std::string& sMessage, const std::string& sSplmMsg) {
    RequestMan().ProcessTRResponse(this, nRqID, sTrCode, sData, nDataLength, sPreNext, sErrorCode, sMessage,
                                   sSplmMsg);
    if (OnReceiveTrData)
        OnReceiveTrData(this, nRqID, sTrCode, sData, nDataLength, sPreNext, sErrorCode, sMessage, sSplmMsg);
}

void TCustomCommAgent::DoFidData(int nRqID, const std::string& sTrCode, const TFidRows& pVarData,
                                 const std::string& sPreNext, const std::string& sPreNextString,
                                 const std::string& sErrorCode, const std::string& sMsg) {
    RequestMan().ProcessFIDResponse(this, nRqID, sTrCode, pVarData, sPreNext, sPreNextString, sErrorCode,
                                    sMsg);
    if (OnReceiveFidData)
        OnReceiveFidData(this, nRqID, sTrCode, pVarData, sPreNext, sPreNextString, sErrorCode, sMsg);
}

void TCustomCommAgent::DoRealData(const std::string& sJongmokCode, int nRealType,
                                  const std::string& sRealData) {
    if (FRealDataReceiver) FRealDataReceiver->ProcessResponse(sJongmokCode, nRealType, sRealData);
    if (OnReceiveRealData) OnReceiveRealData(this, sJongmokCode, nRealType, sRealData);
}

// ---- pass-through operations ----

void TCustomCommAgent::Login() {
    CommAgent().ConnectLogin();
}

// Fills the list in the control's order and always returns 0; the number of accounts is the size
// of the list. A null list returns before the control is made.
int TCustomCommAgent::GetAccountList(std::vector<std::string>* AAccountList) {
    if (!AAccountList) return 0;
    AAccountList->clear();
    TKyoboCommAgent& control = CommAgent();
    const int count = control.GetAccountCount();
    for (int i = 0; i < count; ++i) {
        std::string number = control.GetAccountNo(i);
        const size_t b = number.find_first_not_of(' ');
        const size_t e = number.find_last_not_of(' ');
        // Only spaces are trimmed: " 123 " gives b = 1 and e = 3, hence substr(1, 3). A number of
        // nothing but spaces stays as an empty entry, which keeps the list's indexes equal to the
        // control's.
        AAccountList->push_back(b == std::string::npos ? std::string() : number.substr(b, e - b + 1));
    }
    return 0;
}

std::string TCustomCommAgent::GetAccInfo(const std::string& AAcctNo, int AInfoType) {
    return CommAgent().GetAccInfo(AAcctNo, AInfoType);
}

std::string TCustomCommAgent::GetLoginInfo(const std::string& AKey) {
    return CommAgent().GetLoginInfo(AKey);
}

std::string TCustomCommAgent::GetMarketGB(const std::string& AStockCode) {
    return CommAgent().GetMarketGb(AStockCode);
}

std::string TCustomCommAgent::GetShortCode(const std::string& AFullCode) {
    return ShortCode(AFullCode);
}

std::string TCustomCommAgent::FidQueryKeyPart(const std::string& AFidNum, const std::string& AValue) {
    return CommAgent().FidQueryKeyPartMake(AFidNum, AValue);
}

int TCustomCommAgent::FidSimpleQueryMake(std::string& AQuery, const std::string& AKey,
                                         const std::vector<std::string>& AFidList) {
    return CommAgent().FidSimpleQueryMake(AQuery, AKey, AFidList);
}

int TCustomCommAgent::FidArrayQueryMake(std::string& AQuery, const std::string& AKey,
                                        const std::vector<std::string>& AFidList,
                                        const std::string& APreNextString, int APreNext, int ARequestCount) {
    const std::vector<std::string> fids = AFidList;  // the control keeps no reference to the caller's list
    return CommAgent().FidArrayQueryMake(AQuery, AKey, fids, APreNextString, APreNext, ARequestCount);
}

int TCustomCommAgent::CommRqData(const std::string& sTrCode, const std::string& sInputData, int nLength,
                                 int bEncrypt, int bPublic, int nPrevNext, const std::string& sDestination,
                                 const std::string& sScreenNo) {
    return CommAgent().CommRqData(sTrCode, sInputData, nLength, bEncrypt, bPublic, nPrevNext, sDestination,
                                  sScreenNo);
}

int TCustomCommAgent::CommFidData(const std::string& sInputData, int nLength, const std::string& sScreenNo) {
    return CommAgent().CommFidData(sInputData, nLength, sScreenNo);
}

// Builds the query into AQuery, which the caller can read afterwards, and sends it. A build result
// of 0 or less sends nothing and returns 0; otherwise the result is that of CommFidData. The
// length passed is in bytes, not characters.
int TCustomCommAgent::RequestFID(std::string& AQuery, const std::string& AKey,
                                 const std::vector<std::string>& AFidList) {
    if (FidSimpleQueryMake(AQuery, AKey, AFidList) <= 0) return 0;
    return CommFidData(AQuery, static_cast<int>(AQuery.size()), "1234");
}

int TCustomCommAgent::SetBroad(const std::string& AStockCode, int ARealType) {
    TKyoboCommAgent& control = CommAgent();
    return control.CommSetBroad(AStockCode, ARealType, control.WindowHandle());
}

int TCustomCommAgent::RemoveBroad(const std::string& AStockCode, int ARealType) {
    return CommAgent().CommRemoveBroad(AStockCode, ARealType, 0);
}

// A removal must name the same key and type as its registration: "3" for this feed, the user id
// for the three below.
void TCustomCommAgent::RegisterS31(bool AIsRegister) {
    AIsRegister ? SetBroad("3", kRealS31) : RemoveBroad("3", kRealS31);
}
// FUserId is filled by DoLogIn, so this and the next two depend on a login event having come
// first.
void TCustomCommAgent::RegisterS40(bool AIsRegister) {
    AIsRegister ? SetBroad(FUserId, kRealS40) : RemoveBroad(FUserId, kRealS40);
}
void TCustomCommAgent::RegisterS42(bool AIsRegister) {
    AIsRegister ? SetBroad(FUserId, kRealS42) : RemoveBroad(FUserId, kRealS42);
}
void TCustomCommAgent::RegisterS43(bool AIsRegister) {
    AIsRegister ? SetBroad(FUserId, kRealS43) : RemoveBroad(FUserId, kRealS43);
}

void TCustomCommAgent::StartDefaultRealCodes() {
    SetBroad(FUserId, kRealS40);
    SetBroad(FUserId, kRealS42);
    SetBroad(FUserId, kRealS43);
    SetBroad("3", kRealS31);
    SetBroad("0", kRealLoginDefault);
}

// ---- workers ----

void TCustomCommAgent::SetSleep(TSleep ASleep) {
    std::lock_guard<std::mutex> g(FSleepLock);
    FSleep = std::move(ASleep);
}

// Waits AMs or until the worker is told to stop. The replacement sleep is copied and called
// outside the lock, so a long one blocks neither SetSleep nor StopWorker; it is not cut short, and
// the stop flag is seen when it returns.
bool TCustomCommAgent::Pause(const std::atomic<bool>& AStop, int AMs) {
    TSleep sleep;
    {
        std::lock_guard<std::mutex> g(FSleepLock);
        sleep = FSleep;
    }
    if (sleep) {
        sleep(AMs);
    } else {
        std::unique_lock<std::mutex> lk(FSleepLock);
        // Waking is shared by all workers, but each tests its own flag, so stopping one leaves the
        // others waiting out their time.
        FSleepWake.wait_for(lk, std::chrono::milliseconds(AMs), [&] { return AStop.load(); });
    }
    return !AStop.load();
}

// Runs ABody on its own thread, kept either in the watcher's slot or in FWorkers. The watcher's
// slot must hold no joinable thread at that point, since assigning over one terminates the
// program; FUpdateWatcherRunning guards that.
void TCustomCommAgent::StartWorker(std::function<void(const std::atomic<bool>&)> ABody,
                                   bool AIsUpdateWatcher) {
    TWorker w;
    // The thread holds its own references to the flags, because w is moved into its slot while the
    // thread may already be running.
    auto done = w.Done;
    auto stop = w.Stop;
    w.Thread = std::thread([ABody = std::move(ABody), done, stop] {
        // An exception leaving a thread function would end the process, so it stops here and the
        // worker still counts as done.
        try {
            ABody(*stop);
        } catch (...) {
        }
        done->store(true);
    });
    if (AIsUpdateWatcher) {
        FCheckOpenApiUpdateThread = std::move(w);
        return;
    }
    // Each new worker also clears out those that have ended, so the list does not grow with every
    // login or notice. They are joined after the lock is released, which is quick because Done is
    // the thread's last step.
    std::vector<TWorker> finished;
    {
        std::lock_guard<std::mutex> g(FWorkersLock);
        for (auto it = FWorkers.begin(); it != FWorkers.end();) {
            if (it->Done->load()) {
                finished.push_back(std::move(*it));
                it = FWorkers.erase(it);
            } else {
                ++it;
            }
        }
        FWorkers.push_back(std::move(w));
    }
    for (TWorker& f : finished) StopWorker(f);
}

void TCustomCommAgent::StopWorker(TWorker& AWorker) {
    // The flag is set first, then the lock is taken and released. A worker in Pause has by then
    // either seen the flag or begun to wait, so the wake-up that follows cannot fall between its
    // test and its wait.
    AWorker.Stop->store(true);
    { std::lock_guard<std::mutex> g(FSleepLock); }
    FSleepWake.notify_all();
    if (AWorker.Thread.joinable()) AWorker.Thread.join();
}

int TCustomCommAgent::RunningWorkers() {
    std::lock_guard<std::mutex> g(FWorkersLock);
    // The watcher can be done while FUpdateWatcherRunning is still true, as that flag falls only
    // in FreeCheckOpenApiUpdateThread; hence the look at Done as well.
    int n = FUpdateWatcherRunning && !FCheckOpenApiUpdateThread.Done->load() ? 1 : 0;
    for (const TWorker& w : FWorkers) n += w.Done->load() ? 0 : 1;
    return n;
}

void TCustomCommAgent::AutoLoginByUI(const std::string& AUserId, const std::string& AUserPwd,
                                     const std::string& ACertPwd) {
    // The texts are captured by value, as the worker outlives this call and the caller's
    // references.
    StartWorker([this, AUserId, AUserPwd, ACertPwd](
                    const std::atomic<bool>& AStop) { FillLoginDialog(AStop, AUserId, AUserPwd, ACertPwd); },
                false);
}

// Fills the broker program's login dialog as a user would. It gives up when the dialog or its edit box
// does not show within a minute, so that a login that never opens a dialog leaves no worker behind.
void TCustomCommAgent::FillLoginDialog(const std::atomic<bool>& AStop, const std::string& AUserId,
                                       const std::string& AUserPwd, const std::string& ACertPwd) {
    platform::IBrokerWindows& desk = *FDesktop;
    TWindowHandle dialog = 0;
    for (int look = 0; look < kLoginFillerLooks && !dialog; ++look) {
        dialog = desk.FindTopLevel(kDialogClass, kLoginCaption);
        if (!dialog && !Pause(AStop, 500)) return;
    }
    if (!dialog) return;
    for (TWindowHandle child = desk.FirstChild(dialog, ""); child; child = desk.NextSibling(child)) {
        // The caption must match exactly. Without such a button the filler goes straight on to the
        // edit box.
        if (desk.ClassName(child) == "Button" && desk.Text(child) == "ID로그인") {
            desk.Click(child);
            if (!Pause(AStop, 250)) return;
            break;
        }
    }
    // The edit box is looked for again after the click, with its own 120 looks of 500 ms, since it
    // may appear only later.
    TWindowHandle edit = 0;
    for (int look = 0; look < kLoginFillerLooks && !edit; ++look) {
        edit = desk.FirstChild(dialog, "Edit");
        if (!edit && !Pause(AStop, 500)) return;
    }
    if (!edit) return;
    if (!Pause(AStop, 100)) return;
    desk.Click(edit);
    if (!Pause(AStop, 100)) return;
    desk.SetText(edit, "");
    if (!Pause(AStop, 100)) return;
    // The order matters: the values go into the first edit box and the siblings after it, one
    // each.
    const std::string values[3] = {AUserId, AUserPwd, ACertPwd};
    for (int i = 0; i < 3 && edit; ++i) {
        desk.Click(edit);
        if (i == 0) {
            // The id is typed character by character, the position growing by one per character
            // and not per byte. For "ab" it selects from 1 and sends a, then selects from 2 and
            // sends b.
            int position = 1;
            for (char32_t c : Utf32(AUserId)) {
                desk.SetFocus(edit);
                desk.SelectFrom(edit, position++);
                desk.SendChar(edit, c);
                if (!Pause(AStop, 100)) return;
            }
        } else {
            desk.SetText(edit, values[i]);
            if (!Pause(AStop, 100)) return;
        }
        edit = desk.NextSibling(edit);
    }
    // The dialog gets a second to take in the last value before its first button is clicked. The
    // filler does not wait for the outcome, which arrives through DoLogIn.
    if (!Pause(AStop, 1000)) return;
    if (const TWindowHandle button = desk.FirstChild(dialog, "Button")) desk.Click(button);
}

// Looks once a second, 180 times at most, so for about three minutes. It closes one window and
// ends; a later notice needs another call.
void TCustomCommAgent::CloseOpenApiNoticeWindow() {
    StartWorker(
        [this](const std::atomic<bool>& AStop) {
            for (int second = 0; second < kNoticeCloserSeconds; ++second) {
                if (const TWindowHandle w = FDesktop->FindTopLevel(kDialogClass, kNoticeCaption)) {
                    FDesktop->PostClose(w);
                    return;
                }
                if (!Pause(AStop, 1000)) return;
            }
        },
        false);
}

// The caption alone is not enough: a child must also carry exactly the update text. It runs on the
// watcher's thread and therefore uses nothing but FDesktop.
bool TCustomCommAgent::CheckOpenApiUpdate() {
    platform::IBrokerWindows& desk = *FDesktop;
    const TWindowHandle prompt = desk.FindTopLevel(kDialogClass, kUpdateCaption);
    if (!prompt) return false;
    for (TWindowHandle child = desk.FirstChild(prompt, ""); child; child = desk.NextSibling(child))
        if (desk.Text(child) == kUpdateText) return true;
    return false;
}

void TCustomCommAgent::CreateCheckOpenApiUpdateThread() {
    if (FUpdateWatcherRunning) return;
    FUpdateWatcherRunning = true;
    StartWorker(
        [this](const std::atomic<bool>& AStop) {
            while (!AStop.load()) {
                if (CheckOpenApiUpdate()) {
                    // Queued, not blocking: the main thread may be joining this very worker in
                    // StopWorker, and waiting for it here would deadlock.
                    QMetaObject::invokeMethod(
                        FMainContext.get(), [this] { OnUpdatePromptSeen(); }, Qt::QueuedConnection);
                    return;
                }
                if (!Pause(AStop, 1000)) return;
            }
        },
        true);
}

void TCustomCommAgent::FreeCheckOpenApiUpdateThread() {
    if (!FUpdateWatcherRunning) return;
    StopWorker(FCheckOpenApiUpdateThread);
    // A fresh TWorker brings new flags; the old Stop stays set for good and would end the next
    // watcher at once.
    FCheckOpenApiUpdateThread = TWorker{};
    FUpdateWatcherRunning = false;
}

void TCustomCommAgent::OnUpdatePromptSeen() {
    MyDebug().DebugOutput("OpenApi 업데이트", true);
    MyDebug().DebugOutput("OpenApi 업데이트 창 감지 후 프로그램 종료", true);
    // Runs in the main loop, after both log lines have been handed over.
    AppExit().Terminate();
}

}  // namespace varnok::kyobo
