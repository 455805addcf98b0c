/*
 * Fills the partner menu in a single pass and hands the chosen item to the bar. Build leaves the
 * menu untouched until its three sources are in, so it can be called again after each arrival
 * until it succeeds. AddItem then copies the partner, the company and the item's type into every
 * entry, so that OnItemClick gets what it needs from the item alone.
 */
#include "shell/PartnerMenu.h"

#include "foundation/ExtraData.h"
#include "foundation/MyDebug.h"
#include "gridkit/NotSentWords.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "sessions/ScreenSession.h"
#include "uikit/MainDM.h"

namespace varnok {

// Build also uses these texts as object names through AddItem. All keyword filter items therefore
// share the name "종목검색", while their visible text is the filter's own name.
std::string VarnokMenItemTypeCaption(TVarnokMenItemType AType) {
    switch (AType) {
        case TVarnokMenItemType::wtmPartner:
            return "파트너";
        case TVarnokMenItemType::wtmTopTargetStocks:
            return "TOP공략주";
        case TVarnokMenItemType::wtmStockComp:
            return "종목압축";
        case TVarnokMenItemType::wtmMessenger:
            return "파트너 브리핑";
        case TVarnokMenItemType::wtmKWFilter:
            return "종목검색";
    }
    return {};
}

// The picture order differs from the enum order: wtmMessenger has enum value 3 but picture 4, and
// wtmKWFilter has 4 but picture 3, so a plain cast would swap the two.
int VarnokMenItemTypeImageIndex(TVarnokMenItemType AType) {
    switch (AType) {
        case TVarnokMenItemType::wtmPartner:
            return 0;
        case TVarnokMenItemType::wtmTopTargetStocks:
            return 1;
        case TVarnokMenItemType::wtmStockComp:
            return 2;
        case TVarnokMenItemType::wtmKWFilter:
            return 3;
        case TVarnokMenItemType::wtmMessenger:
            return 4;
    }
    return -1;
}

TVarnokMenuItem::TVarnokMenuItem(QObject* AOwner) : QAction(AOwner) {}

TPartnerMenu::TPartnerMenu(QWidget* AParent) : QMenu(AParent) {
    setObjectName("PartnerMenu");
}

void TPartnerMenu::Build() {
    if (FBuilt) return;
    if (!ExpertExItems().IsLoaded() || !KWFilterItems().IsLoaded()) return;
    // The partners are the user's: built before the user's information arrived, the menu would stay
    // empty for the whole run. Its arrival checks again.
    if (ExtraDataCore().UserInfoData().UserId.empty()) return;
    // Set before the request and the filling, so a call of Build made during them returns at once.
    FBuilt = true;
    const TUserInfoData& user = ExtraDataCore().UserInfoData();
    // The menu does not wait for the answer to this request; the items below need only the lists
    // already loaded.
    SayWhenNotSent(parentWidget(), ScreenSession().RequestKWFilterStockItems(user.ExpIdArray()));
    clear();
    // Must be set before the loop, because AddItem copies both company fields into each item.
    FCpId = ScreenSession().MyCpId();
    FCpName = CompanyItems().NameById(FCpId);
    for (const std::string& expId : user.ExpIdArraySortedByExpName()) {
        const auto expert = ExpertExItems().Item(expId);
        // A partner of the user that is not in the loaded list gets no submenu.
        if (!expert) continue;
        const std::string expName = expert->Data().ExpName;
        QMenu* sub = addMenu(QString::fromStdString(expName + " " + "파트너"));
        sub->menuAction()->setObjectName(QString::fromStdString(expId));
        sub->menuAction()->setIcon(MainDM().Icon(
            TMainDMList::PartnerImageList, VarnokMenItemTypeImageIndex(TVarnokMenItemType::wtmPartner)));
        AddItem(sub, TVarnokMenItemType::wtmTopTargetStocks, expId, "TOP공략주");
        AddItem(sub, TVarnokMenItemType::wtmStockComp, expId, "종목압축");
        // Walks the whole filter list once per partner and keeps the filters with that partner's
        // id. A partner without filters simply has the separator right after "종목압축".
        KWFilterItems().Iterate([&](const auto& AItem, bool&) {
            const TKWFilterData& filter = AItem->Data();
            if (filter.ExpId != expId) return;
            TVarnokMenuItem* item = AddItem(sub, TVarnokMenItemType::wtmKWFilter, expId, filter.FilterName);
            // Only filter items get these two fields; in the other items the id stays 0 and the
            // name empty.
            item->FKWFilterId = filter.FilterId;
            item->FKWFilterName = filter.FilterName;
        });
        sub->addSeparator();
        AddItem(sub, TVarnokMenItemType::wtmMessenger, expId, "파트너 브리핑");
    }
}

TVarnokMenuItem* TPartnerMenu::AddItem(QMenu* AMenu, TVarnokMenItemType AType, const std::string& AExpId,
                                       const std::string& ACaption) {
    // The submenu owns the item, so the item lives as long as the submenu does.
    auto* item = new TVarnokMenuItem(AMenu);
    item->FMenuType = AType;
    item->FExpId = AExpId;
    item->FCpId = FCpId;
    item->FCpName = FCpName;
    item->setText(QString::fromStdString(ACaption));
    item->setObjectName(QString::fromStdString(VarnokMenItemTypeCaption(AType)));
    item->setIcon(MainDM().Icon(TMainDMList::PartnerImageList, VarnokMenItemTypeImageIndex(AType)));
    connect(item, &QAction::triggered, this, [this, item] {
        RunLogged("TMainForm.DoVarnokExpertMenuClick", [&] {
            // Looked up at the click, not when the item is made, so the handler may be set or
            // replaced after Build.
            if (OnItemClick) OnItemClick(item);
        });
    });
    AMenu->addAction(item);
    return item;
}

}  // namespace varnok
