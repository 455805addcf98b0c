/*
 * Builds the single window of caught stocks: it creates the tree with its check picture and column
 * order, attaches the grid object and loads it. Row clicks that carry a stock go to RowChosen.
 */
#include "listscreens/TotalPickupsForm.h"

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

TTotalPickupsForm::TTotalPickupsForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "TotalPickupsForm",
              .GeometryKey = "TotalPickupsForm_02",
              .Caption = "종합포착",
              .ClientSize = QSize(777, 203),
              .MaxWidth = 810,
              .CountIntervalMs = 250,
              .IntervalMax = 100,
              .ShowCount = false,
          },
          AParent) {
    FTree = NewTotalPickUpTree(this);
    FTree->setObjectName("VST");
    // The grid draws its marks with the first image of the tree; without one the mark cells stay
    // empty.
    FTree->SetImages({TotalPickUpCheckImage()});
    ContentLayout()->addWidget(FTree);
    FVST = std::make_unique<TTotalPickUpVST>(FTree);
    // Name, change rate, candle, price, the marks and the score, then volume and supply/demand.
    const int order[] = {stdcol::Name,    stdcol::ChangeRate, stdcol::DayCandle, stdcol::Close,
                         pickupcol::IsSP, pickupcol::IsChart, pickupcol::IsPerf, pickupcol::Score,
                         stdcol::Volume,  stdcol::M,          stdcol::F,         stdcol::K};
    // Positions are filled from the left, Name at 0, ChangeRate at 1 and so on up to K at 11.
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) FTree->SetColumnPosition(order[i], i);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const TTotalPickUpData&,
                           bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);
    };
    // Fills the grid with what the list already holds, without waiting for the feed to report a
    // load.
    FVST->LoadData();
    // One status panel, 190 wide.
    StatusLabel()->setFixedWidth(190);
    FinishCreate();
    RegisterForm(this);
}

TTotalPickupsForm::~TTotalPickupsForm() {
    SaveBounds();
    // Released before Qt deletes the child tree that the grid object works on.
    FVST.reset();
}

void TTotalPickupsForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    TotalPickUpItems();
}

int TTotalPickupsForm::ActiveItemCount() const {
    // Counts the list, not the rows, so a stock the master does not know is counted though it has
    // no row. Without a grid the result is -1.
    return FVST ? TotalPickUpItems().Count() : -1;
}

TTotalPickupsForm* TotalPickupsForm() {
    return OneForm<TTotalPickupsForm>();
}

TTotalPickupsForm* TotalPickupsFormIfAny() {
    return OneFormIfAny<TTotalPickupsForm>();
}

}  // namespace varnok
