#pragma once
// One way for a grid to follow a list. A feed subscribes to the list's announcements and hands the grid
// the changed element typed, as the list holds it (never read back from the message's JSON form): the
// list loaded, an element added or changed, an element removed, the list's update bracket. Removal is
// told apart from the other changes here, once, for every grid. Each reaction is optional and runs
// logged under the grid's name, so that a fault in one grid's reaction stops neither the list nor the
// other subscribers. The subscriptions end with the feed (or with Stop).
//
// TListFeed follows the lists of the message hub: the numbered lists that announce under their data id
// (TMsgCustomItemChange and its companions), by element or, for a grid that needs only the key, by key
// (one list, or several that a grid shows as one);
// the lists with message classes of their own; and the stock master's changes.
// TBrokerListFeed<T> is its twin for the broker hub's keyed lists (TOpenApiHashedList<T>).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

template <class TItemPtr>
struct TFeedReactions {
    // The whole list was (re)loaded: the grid reloads its rows.
    std::function<void()> Loaded;
    // An element was added or changed.
    std::function<void(const TItemPtr& AItem)> Changed;
    // Where the list tells additions apart (the broker hub's lists), and this is set: an element was
    // added; the additions then go here, not to Changed.
    std::function<void(const TItemPtr& AItem)> Added;
    // An element was removed; it is still readable here.
    std::function<void(const TItemPtr& AItem)> Removed;
    // The list's update bracket.
    std::function<void()> BeginUpdate;
    std::function<void()> EndUpdate;
    // The day's reset emptied every list (TMsgClearData): the grid drops what it shows. Not used by
    // the broker hub's lists, which the reset does not touch.
    std::function<void()> Cleared;
};

// Whether a change names its element: a non-null element, or a non-empty key.
template <class TItemPtr>
bool FeedHasItem(const TItemPtr& AItem) {
    return static_cast<bool>(AItem);
}
inline bool FeedHasItem(const std::string& AKey) {
    return !AKey.empty();
}

// Hands one change to Changed or Removed; a change without an element is dropped.
template <class TItemPtr>
void DeliverFeedChange(const TFeedReactions<TItemPtr>& AReactions, bool ARemoved, const TItemPtr& AItem) {
    if (!FeedHasItem(AItem)) return;
    if (ARemoved) {
        if (AReactions.Removed) AReactions.Removed(AItem);
    } else if (AReactions.Changed) {
        AReactions.Changed(AItem);
    }
}

class TListFeed {
  public:
    TListFeed() = default;
    TListFeed(const TListFeed&) = delete;
    TListFeed& operator=(const TListFeed&) = delete;

    // A numbered list whose records are of type T, announcing under its data id. A change whose element
    // is not a T (a list of another record type under the same id) is logged and dropped.
    template <class T>
    void FollowDataId(int ADataId, const std::string& AName,
                      TFeedReactions<std::shared_ptr<TCustomItem<T>>> AReactions,
                      TMessageManager& AHub = TMessageManager::DefaultManager()) {
        auto reactions =
            std::make_shared<const TFeedReactions<std::shared_ptr<TCustomItem<T>>>>(std::move(AReactions));
        if (reactions->Changed || reactions->Removed)
            FSubscriptions.push_back(SubscribeItemChange(
                ADataId,
                [ADataId, AName, name = AName + ".ItemChange", reactions](const void*,
                                                                          const TMsgCustomItemChange& AMsg) {
                    RunLogged(name, [&] {
                        auto item = AMsg.Item<T>();
                        if (!item) {
                            MyDebug().DebugOutput("%s.ItemChange|NotTyped|DataId=%d|ItemId=%s",
                                                  {AName, ADataId, AMsg.ItemId}, false);
                            return;
                        }
                        DeliverFeedChange(*reactions, AMsg.ChangeType == icRemove, item);
                    });
                },
                AHub));
        FollowNumberedSignals({ADataId}, AName, *reactions, AHub);
    }

    // A numbered list followed by key alone (ItemId), for a grid that looks up what a row shows itself and
    // so needs no record type: Changed and Removed get the key; a change without a key is dropped.
    void FollowDataIdKeys(int ADataId, const std::string& AName, TFeedReactions<std::string> AReactions,
                          TMessageManager& AHub = TMessageManager::DefaultManager()) {
        FollowDataIdKeys(std::vector<int>{ADataId}, AName, std::move(AReactions), AHub);
    }
    // Several numbered lists that one grid shows as one: each reaction runs for any of them.
    void FollowDataIdKeys(std::vector<int> ADataIds, const std::string& AName,
                          TFeedReactions<std::string> AReactions,
                          TMessageManager& AHub = TMessageManager::DefaultManager()) {
        auto reactions = std::make_shared<const TFeedReactions<std::string>>(std::move(AReactions));
        if (reactions->Changed || reactions->Removed)
            for (int dataId : ADataIds)
                FSubscriptions.push_back(SubscribeItemChange(
                    dataId,
                    [name = AName + ".ItemChange", reactions](const void*, const TMsgCustomItemChange& AMsg) {
                        if (AMsg.ItemId.empty()) return;
                        RunLogged(name, [&] {
                            DeliverFeedChange(*reactions, AMsg.ChangeType == icRemove, AMsg.ItemId);
                        });
                    },
                    AHub));
        FollowNumberedSignals(ADataIds, AName, *reactions, AHub);
    }

    // The stock master: a stock added, changed or removed (TMsgStockItemChange). It has no load or update
    // bracket of its own here: Loaded, BeginUpdate and EndUpdate are not used.
    void FollowStocks(const std::string& AName, TFeedReactions<std::shared_ptr<TStockItem>> AReactions,
                      TMessageManager& AHub = TMessageManager::DefaultManager()) {
        auto reactions =
            std::make_shared<const TFeedReactions<std::shared_ptr<TStockItem>>>(std::move(AReactions));
        if (reactions->Changed || reactions->Removed)
            FSubscriptions.push_back(Subscribe<TMsgStockItemChange>(
                [name = AName + ".StockItemChange", reactions](const void*, const TMsgStockItemChange& AMsg) {
                    RunLogged(name, [&] {
                        DeliverFeedChange(*reactions, AMsg.ChangeType == icRemove, AMsg.StockItem);
                    });
                },
                AHub));
        FollowCleared(AName, reactions->Cleared, AHub);
    }

    // A list with message classes of its own: TMsgChange carries ChangeType and the element as Item.
    template <class TMsgLoaded, class TMsgChange, class TMsgBegin, class TMsgEnd>
    void FollowList(const std::string& AName, TFeedReactions<decltype(TMsgChange::Item)> AReactions,
                    TMessageManager& AHub = TMessageManager::DefaultManager()) {
        using TItemPtr = decltype(TMsgChange::Item);
        auto reactions = std::make_shared<const TFeedReactions<TItemPtr>>(std::move(AReactions));
        if (reactions->Loaded)
            FSubscriptions.push_back(Subscribe<TMsgLoaded>(
                [name = AName + ".ItemsLoaded", reactions](const void*, const TMsgLoaded&) {
                    RunLogged(name, reactions->Loaded);
                },
                AHub));
        if (reactions->Changed || reactions->Removed)
            FSubscriptions.push_back(Subscribe<TMsgChange>(
                [name = AName + ".ItemChange", reactions](const void*, const TMsgChange& AMsg) {
                    RunLogged(name,
                              [&] { DeliverFeedChange(*reactions, AMsg.ChangeType == icRemove, AMsg.Item); });
                },
                AHub));
        if (reactions->BeginUpdate)
            FSubscriptions.push_back(Subscribe<TMsgBegin>(
                [name = AName + ".BeginUpdate", reactions](const void*, const TMsgBegin&) {
                    RunLogged(name, reactions->BeginUpdate);
                },
                AHub));
        if (reactions->EndUpdate)
            FSubscriptions.push_back(Subscribe<TMsgEnd>(
                [name = AName + ".EndUpdate", reactions](const void*, const TMsgEnd&) {
                    RunLogged(name, reactions->EndUpdate);
                },
                AHub));
        FollowCleared(AName, reactions->Cleared, AHub);
    }

    // Ends every subscription: no reaction runs from here on.
    void Stop() { FSubscriptions.clear(); }
    bool Following() const { return !FSubscriptions.empty(); }

  private:
    // The numbered lists' load and update bracket, each delivered to the followers of its data id only.
    template <class TItemPtr>
    void FollowNumberedSignals(const std::vector<int>& ADataIds, const std::string& AName,
                               const TFeedReactions<TItemPtr>& AReactions, TMessageManager& AHub) {
        for (int dataId : ADataIds) {
            FollowNumbered<TMsgCustomItemsLoaded>(dataId, AName + ".ItemsLoaded", AReactions.Loaded, AHub);
            FollowNumbered<TMsgCustomItemsBeginUpdate>(dataId, AName + ".BeginUpdate", AReactions.BeginUpdate,
                                                       AHub);
            FollowNumbered<TMsgCustomItemsEndUpdate>(dataId, AName + ".EndUpdate", AReactions.EndUpdate,
                                                     AHub);
        }
        FollowCleared(AName, AReactions.Cleared, AHub);
    }
    template <class TMsg>
    void FollowNumbered(int ADataId, const std::string& AName, const std::function<void()>& AProc,
                        TMessageManager& AHub) {
        if (!AProc) return;
        FSubscriptions.push_back(Subscribe<TMsg>(
            ADataId, [AName, AProc](const void*, const TMsg&) { RunLogged(AName, AProc); }, AHub));
    }
    void FollowCleared(const std::string& AName, const std::function<void()>& AProc, TMessageManager& AHub) {
        if (!AProc) return;
        FSubscriptions.push_back(
            Subscribe<TMsgClearData>([name = AName + ".ClearData", AProc](
                                         const void*, const TMsgClearData&) { RunLogged(name, AProc); },
                                     AHub));
    }

    std::vector<TMessageSubscription> FSubscriptions;
};

// The twin for the broker hub: a keyed list of the broker layer posts etAdd, etUpdate and etDelete with
// the element and etBeginUpdate/etEndUpdate without one, as TOpenApiEvent<std::shared_ptr<T>>. The feed
// follows one list (its sender) or, for nullptr, every list of that element type; or the list that is
// current at each event, the current session's, with the session's reloads of it. The broker hub has no
// "loaded" event for an element: Loaded is not used.
template <class T>
class TBrokerListFeed {
  public:
    using TItemPtr = std::shared_ptr<T>;
    using TEvent = TOpenApiEvent<TItemPtr>;
    // The current session and its list; nulls while there is none.
    struct TCurrent {
        const void* Session = nullptr;
        const void* List = nullptr;
    };

    TBrokerListFeed() = default;
    TBrokerListFeed(const TBrokerListFeed&) = delete;
    TBrokerListFeed& operator=(const TBrokerListFeed&) = delete;

    void Follow(const void* AList, const std::string& AName, TFeedReactions<TItemPtr> AReactions,
                TOpenApiEvents& AHub = OpenApiEvents()) {
        Stop();
        FollowItems([AList](const void* ASender) { return !AList || ASender == AList; }, AName,
                    std::make_shared<const TFeedReactions<TItemPtr>>(std::move(AReactions)), AHub);
    }

    // The list ACurrent names at each event. A session that reloads the whole list posts the set
    // (TOpenApiEvent<const TSet*>; null when it holds none now), sent by the session or by the list:
    // AReloaded gets it, when it is the list ACurrent names.
    template <class TSet>
    void FollowCurrent(std::function<TCurrent()> ACurrent, const std::string& AName,
                       TFeedReactions<TItemPtr> AReactions, std::function<void(const TSet* ASet)> AReloaded,
                       TOpenApiEvents& AHub = OpenApiEvents()) {
        Stop();
        FollowItems(
            [ACurrent](const void* ASender) {
                const void* list = ACurrent().List;
                return list && ASender == list;
            },
            AName, std::make_shared<const TFeedReactions<TItemPtr>>(std::move(AReactions)), AHub);
        if (!AReloaded) return;
        FollowReloads<TSet>(ACurrent, AName, AReloaded, AHub);
    }

    void Stop() { FSubscriptions.clear(); }
    bool Following() const { return !FSubscriptions.empty(); }

  private:
    void FollowItems(std::function<bool(const void* ASender)> AFollows, const std::string& AName,
                     std::shared_ptr<const TFeedReactions<TItemPtr>> AReactions, TOpenApiEvents& AHub) {
        FSubscriptions.push_back(AHub.Subscribe<TEvent>(
            this, [AFollows, name = AName + ".ItemChange", reactions = AReactions](const TEvent& AEvent) {
                if (!AFollows(AEvent.Sender())) return;
                RunLogged(name, [&] {
                    switch (AEvent.EventType()) {
                        case TOpenApiEventType::etAdd:
                            if (reactions->Added) {
                                if (AEvent.Data()) reactions->Added(AEvent.Data());
                                break;
                            }
                            [[fallthrough]];
                        case TOpenApiEventType::etUpdate:
                            DeliverFeedChange(*reactions, false, AEvent.Data());
                            break;
                        case TOpenApiEventType::etDelete:
                            DeliverFeedChange(*reactions, true, AEvent.Data());
                            break;
                        case TOpenApiEventType::etBeginUpdate:
                            if (reactions->BeginUpdate) reactions->BeginUpdate();
                            break;
                        case TOpenApiEventType::etEndUpdate:
                            if (reactions->EndUpdate) reactions->EndUpdate();
                            break;
                        default:
                            break;
                    }
                });
            }));
    }
    template <class TSet>
    void FollowReloads(const std::function<TCurrent()>& ACurrent, const std::string& AName,
                       const std::function<void(const TSet*)>& AReloaded, TOpenApiEvents& AHub) {
        using TReloaded = TOpenApiEvent<const TSet*>;
        FSubscriptions.push_back(AHub.Subscribe<TReloaded>(
            this, [ACurrent, name = AName + ".Reloaded", AReloaded](const TReloaded& AEvent) {
                // Another session's set, or another set the session reloaded, is not the follower's
                // business.
                const TCurrent current = ACurrent();
                const void* set = AEvent.Data();
                if (!current.List || (AEvent.Sender() != current.List &&
                                      (AEvent.Sender() != current.Session || (set && set != current.List))))
                    return;
                RunLogged(name, [&] { AReloaded(AEvent.Data()); });
            }));
    }

    std::vector<TEventSubscription> FSubscriptions;
};

}  // namespace varnok
