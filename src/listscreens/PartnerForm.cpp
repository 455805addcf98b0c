/*
 * Finds an unused object name for a window, and gives a partner window its partner, caption and
 * rows before showing it.
 */
#include "listscreens/PartnerForm.h"

#include <QApplication>

#include "foundation/ExtraData.h"
#include "itemlists/ExpertLists.h"

namespace varnok {

std::string FreeFormName(const std::string& ABase) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto taken = [&](const QString& AName) {
        return std::any_of(windows.begin(), windows.end(),
                           [&](const QWidget* W) { return W->objectName() == AName; });
    };
    QString name = QString::fromStdString(ABase);
    // With "TopPicksForm" and "TopPicksForm_1" both in use, the loop tries n = 1, then n = 2, and
    // returns "TopPicksForm_2".
    for (int n = 1; taken(name); ++n) name = QString::fromStdString(ABase) + "_" + QString::number(n);
    return name.toStdString();
}

TPartnerForm::TPartnerForm(TListScreenValues AValues, QString AScreenName, QWidget* AParent)
    : TListScreenForm(std::move(AValues), AParent), FScreenName(std::move(AScreenName)) {}

void TPartnerForm::ShowForm(const std::string& AExpId) {
    if (isVisible()) {
        TListScreenForm::ShowForm();
        return;
    }
    FExpId = AExpId.empty() ? ExtraDataCore().UserInfoData().FirstExpId() : AExpId;
    FExpName = ExpertExItems().ExpName(FExpId);
    setWindowTitle(FScreenName + "-" + QString::fromStdString(FExpName) + " 파트너");
    // LoadGrid works from ExpId(), so the partner must be set before it runs.
    LoadGrid();
    TListScreenForm::ShowForm();
}

}  // namespace varnok
