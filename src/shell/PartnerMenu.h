#pragma once
// The bar's partner menu: a submenu per partner of the user, in the order of the partners' names, each
// with the partner's top picks, stock compression, keyword filters and, after a line, the partner's
// briefing. The menu is built once, when the partner list, the keyword filter list and the user's
// information are all in; what a chosen item opens is the bar's business (OnItemClick).

#include <QAction>
#include <QMenu>
#include <cstdint>
#include <functional>
#include <string>

namespace varnok {

enum class TVarnokMenItemType { wtmPartner, wtmTopTargetStocks, wtmStockComp, wtmMessenger, wtmKWFilter };

// "파트너", "TOP공략주", "종목압축", "파트너 브리핑", "종목검색".
std::string VarnokMenItemTypeCaption(TVarnokMenItemType AType);
// The item's picture in the partner list of the shared pictures: 0, 1, 2, 4, 3.
int VarnokMenItemTypeImageIndex(TVarnokMenItemType AType);

// An item of the partner menu.
class TVarnokMenuItem : public QAction {
    Q_OBJECT
  public:
    explicit TVarnokMenuItem(QObject* AOwner);
    std::string FCpName;
    std::string FExpId;
    TVarnokMenItemType FMenuType = TVarnokMenItemType::wtmPartner;
    std::string FCpId;
    std::string FKWFilterName;
    int32_t FKWFilterId = 0;
};

class TPartnerMenu : public QMenu {
  public:
    explicit TPartnerMenu(QWidget* AParent);

    // Builds the menu unless it is built or something it needs is not in yet.
    void Build();
    bool IsBuilt() const { return FBuilt; }

    // The user chose an item.
    std::function<void(const TVarnokMenuItem* AItem)> OnItemClick;

  private:
    TVarnokMenuItem* AddItem(QMenu* AMenu, TVarnokMenItemType AType, const std::string& AExpId,
                             const std::string& ACaption);

    bool FBuilt = false;
    std::string FCpId;
    std::string FCpName;
};

}  // namespace varnok
