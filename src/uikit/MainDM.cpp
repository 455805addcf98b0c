/*
 * Turns a list and an index into a pixmap loaded from the compiled-in resources. The index is the
 * position of a file name in one of the arrays here, so reordering an array changes which picture
 * callers get.
 */
#include "uikit/MainDM.h"

#include <QString>
#include <array>
#include <span>

#include "foundation/ProcessContext.h"

// Stays outside the namespace, because Q_INIT_RESOURCE does not work inside one.
static void InitMainDMResources() {
    // The resources of a static library are registered by hand.
    Q_INIT_RESOURCE(maindm);
}

namespace varnok {

namespace {

constexpr std::array kTrading{"reload", "cancel", "close"};
constexpr std::array kWatchStock{"star_off", "star_on"};
constexpr std::array kOpenClose{"toggle_previous", "toggle_next", "toggle_first", "toggle_last"};
constexpr std::array kPartner{"partner",       "partner_toppicks", "partner_stockcomp",
                              "partner_logic", "partner_briefing", "partner_home"};

std::span<const char* const> Names(TMainDMList AList) {
    switch (AList) {
        case TMainDMList::TradingImageList:
            return kTrading;
        case TMainDMList::WatchStockPngImageList:
            return kWatchStock;
        case TMainDMList::OpenCloseImageList:
            return kOpenClose;
        case TMainDMList::PartnerImageList:
            return kPartner;
    }
    // Reached only by a value outside the enumeration: the list then counts as empty, and Picture
    // returns a null pixmap.
    return {};
}

}  // namespace

TMainDM::TMainDM() {
    InitMainDMResources();
}

int TMainDM::Count(TMainDMList AList) const {
    return static_cast<int>(Names(AList).size());
}

QPixmap TMainDM::Picture(TMainDMList AList, int AIndex) const {
    const auto names = Names(AList);
    if (AIndex < 0 || AIndex >= static_cast<int>(names.size())) return {};
    // WatchStockPngImageList with index 1 gives ":/maindm/star_on.png".
    return QPixmap(QStringLiteral(":/maindm/%1.png").arg(QString::fromLatin1(names[AIndex])));
}

TMainDM& MainDM() {
    return ContextOwned<TMainDM>();
}

}  // namespace varnok
