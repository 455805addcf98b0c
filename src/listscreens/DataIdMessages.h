#pragma once
// The messages of one numbered list, told apart by data id, as a grid follows them: each reaction is
// optional (an empty one leaves that message unsubscribed), each runs logged under the grid's name, and
// the messages of every other list are ignored.

#include <functional>
#include <string>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"

namespace varnok {

struct TDataIdReactions {
    std::function<void()> Loaded;
    std::function<void(const TMsgCustomItemChange&)> Change;
    std::function<void()> BeginUpdate;
    std::function<void()> EndUpdate;
};

inline void SubscribeDataId(std::vector<TMessageSubscription>& ASubscriptions, int ADataId,
                            const std::string& AName, TDataIdReactions AReactions) {
    if (AReactions.Loaded)
        ASubscriptions.push_back(Subscribe<TMsgCustomItemsLoaded>(
            [ADataId, AName, proc = AReactions.Loaded](const void*, const TMsgCustomItemsLoaded& AMsg) {
                if (AMsg.Value() == ADataId) RunLogged(AName + ".ItemsLoaded", proc);
            }));
    if (AReactions.Change)
        ASubscriptions.push_back(Subscribe<TMsgCustomItemChange>(
            [ADataId, AName, proc = AReactions.Change](const void*, const TMsgCustomItemChange& AMsg) {
                if (AMsg.DataId == ADataId) RunLogged(AName + ".ItemChange", [&] { proc(AMsg); });
            }));
    if (AReactions.BeginUpdate)
        ASubscriptions.push_back(Subscribe<TMsgCustomItemsBeginUpdate>(
            [ADataId, proc = AReactions.BeginUpdate](const void*, const TMsgCustomItemsBeginUpdate& AMsg) {
                if (AMsg.Value() == ADataId) proc();
            }));
    if (AReactions.EndUpdate)
        ASubscriptions.push_back(Subscribe<TMsgCustomItemsEndUpdate>(
            [ADataId, proc = AReactions.EndUpdate](const void*, const TMsgCustomItemsEndUpdate& AMsg) {
                if (AMsg.Value() == ADataId) proc();
            }));
}

}  // namespace varnok
