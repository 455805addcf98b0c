#include "listscreens/StockCompForm.h"

#include "foundation/ProcessContext.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/PickLists.h"

namespace varnok {

namespace {

// Keeps the single window of the context; frees it when the context ends.
struct TStockCompFormHolder {
    TStockCompFormHolder() {
        // What the window uses to its end is made first, so that it ends after it.
        StockCompFormCore();
    }
    // Also a closed window whose freeing is still due.
    ~TStockCompFormHolder() {
        for (const QPointer<TStockCompForm>& form : Forms) delete form.data();
    }
    TStockCompFormHolder(const TStockCompFormHolder&) = delete;
    TStockCompFormHolder& operator=(const TStockCompFormHolder&) = delete;
    // Every single window made, the current one last.
    std::vector<QPointer<TStockCompForm>> Forms;
};

TStockCompFormHolder& Holder() {
    return ContextOwned<TStockCompFormHolder>();
}

}  // namespace

TStockCompForm::TStockCompForm(QWidget* AParent)
    : TPartnerForm(
          TListScreenValues{
              .FormName = FreeFormName("StockCompForm"),
              .GeometryKey = FreeFormName("StockCompForm"),
              .Caption = "종목압축",
              .ClientSize = QSize(614, 491),
              .MaxWidth = 632,
              .CountIntervalMs = 1000,
              .IntervalMax = 1800,
              .Notice = "3주가 지난 목록은 삭제됩니다.",
              .DumpName = "StockComp",
              .WrapAtEnd = true,
              .ShowCount = false,
          },
          "종목압축", AParent) {
    SetFormLook(this, QStringLiteral("굴림체"));
    StatusLabel()->setFixedWidth(200);
    FTree = NewStockCompTree(this);
    FTree->setObjectName("StockCompVST");
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    FTree->setFont(font);
    ContentLayout()->addWidget(FTree);
    FVST = std::make_unique<TStockCompVST>(FTree);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);  // a date row has no stock and does nothing
    };
    QAction* expand = AddAction("acExpandAll", "전체 펼치기", QKeySequence(), [this] { FVST->FullExpand(); });
    QAction* collapse =
        AddAction("acCollapseAll", "전체 접기", QKeySequence(), [this] { FVST->FullCollapse(); });
    // The grid's popup menu.
    FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    FTree->addAction(expand);
    FTree->addAction(collapse);
    FinishCreate();
}

TStockCompForm::~TStockCompForm() {
    SaveBounds();
    FVST.reset();
    // The registry's entry, under whatever id it was made for; the single window's accessor forgets
    // the window by itself.
    StockCompFormCore().RemoveForm(this);
}

void TStockCompForm::LoadGrid() {
    FVST->LoadData(ExpId());
}

TStockCompFormCore::TStockCompFormCore() {
    ExpertExItems();
    StockCompExItems();
}

TStockCompFormCore& StockCompFormCore() {
    return ContextOwned<TStockCompFormCore>();
}

TStockCompForm* StockCompFormIfAny() {
    auto& forms = Holder().Forms;
    std::erase_if(forms, [](const QPointer<TStockCompForm>& P) { return P.isNull(); });
    TStockCompForm* form = forms.empty() ? nullptr : forms.back().data();
    return form && !form->IsClosing() ? form : nullptr;
}

TStockCompForm* StockCompForm() {
    TStockCompForm* form = StockCompFormIfAny();
    if (!form) {
        form = new TStockCompForm();
        Holder().Forms.emplace_back(form);
    }
    return form;
}

}  // namespace varnok
