#pragma once
// The order screen's information page: the shown company's profile from the content server, its
// picture, and the lists of its results, major holders and executives. It also makes the header's
// links to the outside finance portal's pages of the stock.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QTextBrowser;
class QWidget;

namespace varnok {

class TStockItem;
class TCompanyProfileLoader;
class TCorpPerfSPVST;
class TMajorStockHolderVST;
class TExecutivesVST;

class TTorvInfoPage : public QObject {
  public:
    // The wait after a stock change before the profile loads, so that quick switches load once.
    static constexpr int kLoadDelayMs = 100;

    // The page widget is made with AParent as parent; the screen puts it on its "정보" page.
    explicit TTorvInfoPage(QWidget* AParent);
    ~TTorvInfoPage() override;
    TTorvInfoPage(const TTorvInfoPage&) = delete;
    TTorvInfoPage& operator=(const TTorvInfoPage&) = delete;

    QWidget* Page() const;

    // A click on a row of the three lists.
    std::function<void(const std::string& AStockCode)> OnStockClick;

    // The shown stock: the three lists follow it at once; the profile and the picture load after the
    // screen's short delay (the latest stock wins). An empty code or an unknown stock loads nothing.
    void SetStockCode(const std::string& AStockCode);
    // The right-hand filter box's text.
    void Filter(const std::string& AText);

    // The header's links for the shown stock: "전자공시", "종목토론", "종목뉴스".
    QAction* OpenDisclosureAction() const;
    QAction* OpenDebateAction() const;
    QAction* OpenNewsAction() const;

    // Opens the stock in the stock chart window.
    static void ShowChart(const std::string& AStockCode);

    // --- what the screen and the tests look at
    const std::string& StockCode() const;
    // Loads the profile of the page's stock now (the delay's end).
    void LoadStockInfoPage();
    bool LoadPending() const;
    TCompanyProfileLoader& Loader() const;
    QTextBrowser* ProfileView() const;
    // The text last put into the profile view (empty: the blank page).
    const std::string& ProfileHtml() const;
    // The company picture, and the fixed picture shown when there is none.
    QLabel* StockImage() const;
    QLabel* FixedImage() const;
    TCorpPerfSPVST* CorpPerfVST() const;
    TMajorStockHolderVST* MajorStockHoldersVST() const;
    TExecutivesVST* ExecutivesVST() const;
    // The portal links follow the loader's settings (an empty or non-http address disables them).
    void UpdatePortalActions();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace varnok
