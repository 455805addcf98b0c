#pragma once
// The chart window's company panel and its detail panel. The company panel sits at the window's left:
// four menu tabs over the pages (the company profile, results, the daily supply/demand grid that only
// a saved page index reaches, major shareholders, executives), the company picture and three links to
// the outside finance portal. The detail panel sits below the chart: the per-day net buying of every
// investor group, opened and closed from its title bar.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "charts/CompanyProfile.h"

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace varnok {

class TCorpPerfSPVST;
class TStockDailySPVST;
class TMajorStockHolderVST;
class TExecutivesVST;
class TSPDetailVST;

class TCompanyPanel : public QWidget {
  public:
    static constexpr int kOpenedWidth = 396;
    static constexpr int kLoadDelayMs = 500;
    // Page indexes; the tabs carry them as tags (none leads to the daily page).
    enum TPage { pgProfile = 0, pgCorpPerf = 1, pgDailySP = 2, pgHolders = 3, pgExecutives = 4 };
    // $00BBGGRR colours of the menu tabs.
    static constexpr uint32_t kTabSelectedFont = 0x00FF850D, kTabSelectedFrame = 0x00FFD09D;
    static constexpr uint32_t kTabFont = 0x00737373, kTabFrame = 0x00F4F4F4;

    explicit TCompanyPanel(QWidget* AParent);
    ~TCompanyPanel() override;

    // A stock switch: the page goes blank, the grids take the code, and a known stock's profile loads
    // after a short delay (the last of several quick switches wins).
    void SetStockCode(const std::string& AStockCode, bool AKnownStock);
    // Loads the profile of the panel's stock now (the delay's end).
    void LoadStockInfoWeb();
    // Selects the page of a tab's tag and stores it as the saved page index.
    void SelectPage(int AIndex);
    // A tab's click: its colours, then its page.
    void SelectMenuTab(int ATag);
    int PageIndex() const;

    QTextBrowser* ProfileView() const { return FProfileView; }
    QLabel* DefaultPicture() const { return FATImage; }
    QLabel* WebPicture() const { return FWebImage; }
    QPushButton* MenuTab(int AIndex) const { return FTabs.at(static_cast<size_t>(AIndex)); }
    QAction* OpenPortalDisclosure() const { return FDisclosure; }
    QAction* OpenPortalNews() const { return FNews; }
    QAction* OpenPortalBoard() const { return FBoard; }
    TCompanyProfileLoader& Loader() { return *FLoader; }
    bool LoadPending() const { return FLoadTimer.isActive(); }
    const std::string& StockCode() const { return FStockCode; }
    TCorpPerfSPVST* CorpPerfVST() const { return FCorpPerfVST.get(); }
    TStockDailySPVST* StockDailySPVST() const { return FStockDailySPVST.get(); }
    TMajorStockHolderVST* MajorStockHolderVST() const { return FMajorStockHolderVST.get(); }
    TExecutivesVST* ExecutivesVST() const { return FExecutivesVST.get(); }
    // The portal links follow the loader's settings (empty or non-http address: disabled).
    void UpdatePortalActions();

  protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void ApplyProfile(const TProfileResult& AResult);
    void ShowDefaultPicture();
    void OpenPortal(companyprofile::TPortalPage APage);

    std::string FStockCode;
    QStackedWidget* FPages = nullptr;
    QTextBrowser* FProfileView = nullptr;
    QLabel* FATImage = nullptr;
    QLabel* FWebImage = nullptr;
    std::array<QPushButton*, 4> FTabs{};
    QAction* FDisclosure = nullptr;
    QAction* FNews = nullptr;
    QAction* FBoard = nullptr;
    QTimer FLoadTimer;
    TCompanyProfileLoader* FLoader = nullptr;
    std::unique_ptr<TCorpPerfSPVST> FCorpPerfVST;
    std::unique_ptr<TStockDailySPVST> FStockDailySPVST;
    std::unique_ptr<TMajorStockHolderVST> FMajorStockHolderVST;
    std::unique_ptr<TExecutivesVST> FExecutivesVST;
};

class TSPDetailPanel : public QWidget {
  public:
    explicit TSPDetailPanel(QWidget* AParent);
    ~TSPDetailPanel() override;

    void SetStockCode(const std::string& AStockCode);
    // Opened: the remembered height, else only the title bar.
    void SetOpened(bool AOpened);
    bool Opened() const { return FOpened; }
    // The button: flips the saved switch and applies it.
    void ToggleOpened();
    // Asks the data server for the stock's details again.
    void RefreshData();
    int TitleHeight() const;
    // The height kept in the settings' controls object, taken as the opened height.
    void RestoreHeight();
    TSPDetailVST* Grid() const { return FGrid.get(); }
    QToolButton* OpenButton() const { return FButton; }
    QAction* RefreshAction() const { return FRefresh; }
    QLabel* TitleLabel() const { return FTitle; }
    // Heights for the splitter that holds the panel.
    std::function<void(int AHeight)> OnWantHeight;

  protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    std::string FStockCode;
    bool FOpened = true;
    int FOpenedHeight = 220;
    QLabel* FTitle = nullptr;
    QToolButton* FButton = nullptr;
    QAction* FRefresh = nullptr;
    std::unique_ptr<TSPDetailVST> FGrid;
};

}  // namespace varnok
