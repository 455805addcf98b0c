/*
 * Queues frames that a down link could not take and writes them out, oldest first, once it is up.
 * Wait adds to FWaiting, SendWaiting empties it from the front through FSend, and Drop ends chosen
 * requests unsent. Entries carry ids because a send may call back and change the queue while
 * SendWaiting is at work.
 */
#include "sessions/WaitingRequests.h"

#include <algorithm>
#include <utility>

#include "foundation/MyDebug.h"

namespace varnok {

TWaitingRequests::TWaitingRequests(std::string ATag, int32_t ALoginCmd, TSend ASend)
    : FTag(std::move(ATag)), FLoginCmd(ALoginCmd), FSend(std::move(ASend)) {}

TServerRequestState TWaitingRequests::Wait(int32_t ACmd, TJson AFrame) {
    // The answer to the one waiting serves both.
    const bool same = std::any_of(FWaiting.begin(), FWaiting.end(),
                                  [&](const TRequest& ARequest) { return ARequest.Frame == AFrame; });
    if (!same) {
        // A login's place moves forward: with A, login, B waiting, place starts at 3, the old
        // login goes from index 1, and the new one is put in at min(3, 1) = 1, before B.
        size_t place = FWaiting.size();
        if (ACmd == FLoginCmd) {
            // The newer login goes where the first waiting one stood: what was asked after that login
            // still goes after a login.
            for (size_t i = 0; i < FWaiting.size();) {
                if (FWaiting[i].Cmd != FLoginCmd) {
                    ++i;
                    continue;
                }
                NotSent(FWaiting[i].Cmd, "a newer login");
                FWaiting.erase(FWaiting.begin() + static_cast<std::ptrdiff_t>(i));
                place = std::min(place, i);
            }
        }
        // Counted after the older login is erased, so a login that replaces one still fits when
        // kMaxWaiting wait.
        if (FWaiting.size() >= kMaxWaiting) return NotSent(ACmd, "too many waiting");
        FWaiting.insert(FWaiting.begin() + static_cast<std::ptrdiff_t>(place),
                        TRequest{FNextId++, ACmd, std::move(AFrame)});
    }
    MyDebug().DebugOutput("%s|waits for the link|%d", {FTag, ACmd}, true);
    return TServerRequestState::srWaiting;
}

TServerRequestState TWaitingRequests::NotSent(int32_t ACmd, const std::string& AWhy) const {
    MyDebug().DebugOutput("%s|not sent|%d|%s", {FTag, ACmd, AWhy}, true);
    return TServerRequestState::srNotSent;
}

size_t TWaitingRequests::SendWaiting() {
    size_t sent = 0;
    while (!FWaiting.empty()) {
        const uint64_t id = FWaiting.front().Id;
        // A copy: the send may make or end requests, and one that fails stays where it is.
        const TJson frame = FWaiting.front().Frame;
        if (!FSend(frame)) break;
        const auto it = std::find_if(FWaiting.begin(), FWaiting.end(),
                                     [id](const TRequest& ARequest) { return ARequest.Id == id; });
        // The callback may have dropped this request already; erasing the front blindly would then
        // lose another one.
        if (it != FWaiting.end()) FWaiting.erase(it);
        ++sent;
    }
    if (sent > 0) MyDebug().DebugOutput("%s|sent on connect|%d", {FTag, static_cast<int>(sent)}, true);
    return sent;
}

bool TWaitingRequests::Waits(int32_t ACmd) const {
    return std::any_of(FWaiting.begin(), FWaiting.end(),
                       [ACmd](const TRequest& ARequest) { return ARequest.Cmd == ACmd; });
}

void TWaitingRequests::Drop(const std::string& AWhy, const std::function<bool(int32_t ACmd)>& AWhich) {
    for (auto it = FWaiting.begin(); it != FWaiting.end();) {
        // An empty AWhich ends them all.
        if (AWhich && !AWhich(it->Cmd)) {
            ++it;
            continue;
        }
        NotSent(it->Cmd, AWhy);
        it = FWaiting.erase(it);
    }
}

}  // namespace varnok
