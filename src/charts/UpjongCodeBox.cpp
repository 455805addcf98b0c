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

namespace {
// The list calls the box no more.
void Disconnect(TUpjongListForm* AList) {
    AList->OnMyFormDestroy = nullptr;
    AList->OnUpjongSelect = nullptr;
}
}  // namespace

void TUpjongCodeBox::FreeList() {
    if (!FList) return;
    Disconnect(FList.IfAny());
    // Inside the list's own pick (an owner that frees its window in its answer) it goes once that returns.
    if (InPick())
        FList.FreeLater();
    else
        FList.Free();
}

bool TUpjongCodeBox::PickerShowing() const {
    return FList && FList->isVisible();
}

void TUpjongCodeBox::ShowPicker(const std::string& AText) {
    if (PickerShowing()) {
        FList->Filter(AText);
        return;
    }
    TUpjongListForm* list = FList.Get([this] {
        auto* made = new TUpjongListForm(FListOwner);
        made->OnUpjongSelect = [this](const TUpjongItemPtr& AItem) {
            if (!AItem) return;
            MarkTextTaken();
            if (!OnUpjongPicked) return;
            RunPick([picked = OnUpjongPicked, AItem] { picked(AItem); });
        };
        // Told from the list's destructor: the slot lets go of it.
        made->OnMyFormDestroy = [this, made] {
            if (FList.IfAny() == made) FList.Release();
        };
        return made;
    });
    // Below the box, or above it where the screen ends below, as the stock picker shows.
    const QPoint pos = FListOwner->mapFromGlobal(PopupPos(list->size(), QPoint()));
    list->ShowForm(MarketType(), AText, pos, false);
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
    if (!PickerShowing()) return;
    Disconnect(FList.IfAny());
    // The close frees it once the running event returns; the next list is a new one.
    FList->close();
    FList.FreeLater();
}

}  // namespace varnok
