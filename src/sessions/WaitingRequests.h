#pragma once
// The requests that wait for a server link while it is down and go once it is up. Each link keeps its
// own and decides which of its requests may wait at all; the rules of the waiting itself are the same for
// every link:
//  - a request waits once: one identical to a waiting request is that request;
//  - a login takes the place of a waiting login;
//  - they go in the order made;
//  - at most kMaxWaiting wait: the one past them is not kept, and its caller hears srNotSent;
//  - what the link does not take as they go (it dropped meanwhile) waits again, ahead of what was made
//    since;
//  - every request that ends without going leaves one line in the general log, naming it and why.
//
// Main thread only. The link's send may call back into its owner, which may make or end requests
// meanwhile: the queue stays whole.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "foundation/JsonRW.h"
#include "sessions/ServerRequest.h"

namespace varnok {

class TWaitingRequests {
  public:
    // Writes one frame to the link; gives whether the link took it.
    using TSend = std::function<bool(const TJson& AFrame)>;

    static constexpr size_t kMaxWaiting = 256;

    // ATag names the link's owner in the log lines ("TJOClientCore"); ALoginCmd is the command of the
    // link's login.
    TWaitingRequests(std::string ATag, int32_t ALoginCmd, TSend ASend);
    TWaitingRequests(const TWaitingRequests&) = delete;
    TWaitingRequests& operator=(const TWaitingRequests&) = delete;

    // AFrame (of command ACmd) waits: srWaiting, or srNotSent past the cap.
    TServerRequestState Wait(int32_t ACmd, TJson AFrame);
    // A request the link does not keep: its line, and srNotSent for its caller.
    TServerRequestState NotSent(int32_t ACmd, const std::string& AWhy) const;
    // The link is up: the waiting requests go in order until the link refuses one, which waits again
    // with those after it. Gives how many went.
    size_t SendWaiting();
    // Ends the waiting requests of the commands AWhich names (every one without it), a line each.
    void Drop(const std::string& AWhy, const std::function<bool(int32_t ACmd)>& AWhich = nullptr);

    size_t Count() const { return FWaiting.size(); }
    // Whether a request of command ACmd waits.
    bool Waits(int32_t ACmd) const;

  private:
    struct TRequest {
        uint64_t Id = 0;
        int32_t Cmd = 0;
        TJson Frame;
    };

    std::string FTag;
    int32_t FLoginCmd;
    TSend FSend;
    uint64_t FNextId = 1;
    std::deque<TRequest> FWaiting;
};

}  // namespace varnok
