#include "charts/UpjongCodeBox.h"

#include "datastore/DataItems.h"

namespace varnok {

TUpjongCodeBox::TUpjongCodeBox(QWidget* AParent, QWidget* AListOwner)
    : TStockCodeBox(AParent, 200), FListOwner(AListOwner) {}

TUpjongCodeBox::~TUpjongCodeBox() {
    FreeList();
}

TUpjongItemPtr TUpjongCodeBox::TypedUpjong() const {
    const std::string text = TypedText();
    const TMarketType market = MarketType();
    if (text.size() != (market == TMarketType::mtKOSDAQ ? 3u : 2u)) return nullptr;
    auto item = UpjongItems().Item(text);
    return item && item->Data().MarketType == market ? item : nullptr;
}

bool TUpjongCodeBox::IsWholeCode(const std::string&) const {
    return TypedUpjong() != nullptr;
}

void TUpjongCodeBox::FreeList() {
    if (!FList) return;
    TUpjongListForm* list = FList.data();
    list->OnMyFormDestroy = nullptr;
    list->OnUpjongSelect = nullptr;
    FList.clear();
    delete list;
}

bool TUpjongCodeBox::PickerShowing() const {
    return FList && FList->isVisible();
}

void TUpjongCodeBox::ShowPicker(const std::string& AText) {
    if (PickerShowing()) {
        FList->Filter(AText);
        return;
    }
    if (!FList) {
        FList = new TUpjongListForm(FListOwner);
        FList->OnUpjongSelect = [this](const TUpjongItemPtr& AItem) {
            if (AItem && OnUpjongPicked) OnUpjongPicked(AItem);
        };
        FList->OnMyFormDestroy = [this] { FList.clear(); };
    }
    const QPoint pos = mapTo(FListOwner, QPoint(0, height()));
    FList->ShowForm(MarketType(), AText, pos, false);
    if (isEnabled()) setFocus();
}

void TUpjongCodeBox::MovePicker(bool AUp) {
    if (!PickerShowing()) return;
    if (AUp)
        FList->MoveUp();
    else
        FList->MoveDown();
}

void TUpjongCodeBox::PickAndClose() {
    if (PickerShowing()) FList->SelectAndClose();
}

void TUpjongCodeBox::ClosePicker() {
    if (PickerShowing()) FList->close();
}

}  // namespace varnok
