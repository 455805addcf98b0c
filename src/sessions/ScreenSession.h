#pragma once
// What the windows ask of the two sessions, the data server's and the account server's, and the
// session state they show. A window never reaches a client or a session core itself: it asks this face,
// so that the program runs its windows on the live sessions and a test runs them on a fake. The shell
// still builds, starts and stops the sessions (the login flow and the bar's end); this face is only
// what windows ask while the sessions run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "sessions/ServerRequest.h"

namespace varnok {

class IScreenSession {
  public:
    virtual ~IScreenSession() = default;

    // ---- state the windows show
    // The data-server link is up (its socket connected): what the status bars show.
    virtual bool IsDataServerConnected() const = 0;
    // The account-server link is up.
    virtual bool IsAccountServerConnected() const = 0;
    // The market-data broker's link is up: the prices the windows show are live.
    virtual bool IsMarketLinkConnected() const = 0;
    // The id the user logged in with; empty before the login.
    virtual std::string UserId() const = 0;
    // The company of the user's account; empty before the account server's login.
    virtual std::string MyCpId() const = 0;

    // ---- the data server's lists
    // Each waits while the data-server link is down and goes once when it is up (srWaiting); one that
    // cannot wait (the link stopped, too many waiting) is not sent (srNotSent), and the window that
    // asked says so (SayWhenNotSent).
    // The stock master, all of it again.
    virtual TServerRequestState RequestStockItems() = 0;
    // The stock themes, all of them again.
    virtual TServerRequestState RequestStockThemes() = 0;
    // The market's time phase of the day (the answer comes as TMsgMarketTimeType).
    virtual TServerRequestState RequestMarketTimeType() = 0;
    // The items of the data list ADataId, at most AMaxCount of them (0: all).
    virtual TServerRequestState RequestDataItems(int32_t ADataId, int32_t AMaxCount) = 0;
    // The keyword filters' stock lists of the partners AExpIds.
    virtual TServerRequestState RequestKWFilterStockItems(const std::vector<std::string>& AExpIds) = 0;
    // The day candles of one stock.
    virtual TServerRequestState RequestDayCandles(const std::string& AStockCode) = 0;
    // One stock's items of the data list ADataId; AExtra is the list's own extra value (a count, a kind).
    virtual TServerRequestState RequestDataItem(int32_t ADataId, const std::string& AStockCode,
                                                int32_t AExtra) = 0;

    // ---- the message broker's topics
    // Subscribes ATopic now when the broker link is up.
    virtual void SubscribeTopic(const std::string& ATopic) = 0;
    // One more, or one less, window that needs the shared topic ATopic (unsubscribed when none is left).
    virtual void AddTopicRef(const std::string& ATopic) = 0;
    virtual void RemoveTopicRef(const std::string& ATopic) = 0;

    // ---- the account server
    // What asks waits while the link is down and goes once when it is up; an edit of a watch group is
    // not sent then (srNotSent), and its caller tells the user that the edit was not made; so does one
    // that asks when it cannot wait.
    // The user's point history, ACount entries from AOffset.
    virtual TServerRequestState RequestPointHistory(int32_t AOffset, int32_t ACount) = 0;
    // The last push list the account server sent (its reply object); null when none came.
    virtual std::shared_ptr<const TJson> PushList() const = 0;
    // The user's watch group ADataId (5100 to 5102), all of its rows again. The groups change only
    // by the server's replies, so an edit asks and the reply changes the group.
    virtual TServerRequestState RequestWatchGroup(int32_t ADataId) = 0;
    // ARowJA: one row as TWatchStockData::ToJA writes it.
    virtual TServerRequestState RequestWatchGroupInsert(int32_t ADataId, const TJson& ARowJA) = 0;
    virtual TServerRequestState RequestWatchGroupRemove(int32_t ADataId, const TJson& ARowJA) = 0;
    virtual TServerRequestState RequestWatchGroupMove(int32_t ADataId, int32_t ASourceIdx,
                                                      int32_t ATargetIdx) = 0;
    virtual TServerRequestState RequestWatchGroupReplace(int32_t ADataId, const TJson& ARowJA) = 0;
    // The highlight of the row at AIdx, and the buy price of the stock AStockCode at AIdx.
    virtual TServerRequestState RequestWatchGroupHighlighted(int32_t ADataId, int32_t AIdx,
                                                             bool AIsHighlighted,
                                                             const std::string& AStockCode) = 0;
    virtual TServerRequestState RequestWatchGroupAvgPrice(int32_t ADataId, int32_t AIdx, int32_t AAvgPrice,
                                                          const std::string& AStockCode) = 0;
};

// The current context's face: the one a test put there, else the live sessions' face.
IScreenSession& ScreenSession();
// Puts AFace in the current context in place of the live face (a test's fake); the context owns it
// and ends it with its other objects. nullptr puts the live face back.
void UseScreenSession(std::unique_ptr<IScreenSession> AFace);

// What a window says when an edit of the watch list was not sent: the edit was not made.
inline constexpr const char* kWatchEditNotSentMessage =
    "서버와 연결이 끊어져 관심종목을 변경하지 못했습니다.";

}  // namespace varnok
