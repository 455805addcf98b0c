#pragma once
// The order screen: the window from which the user watches one stock and sends, follows and cancels
// orders through the current broker session. Two variants exist, each once: the complex screen
// ("토르브종합주문") with the chart, the information page and the right-hand lists, and the simple
// screen ("토르브간편주문") of fixed size with the quote, the order book and the order panels only.
//
// The screen holds no broker code: it calls the current session's public operations and learns every
// result from the broker hub, forwarding the trade-item, tick, order-book, deposit and connection
// events to its quote view and its order panels. The two variants keep their stock in step through
// the stock-code message and their account-password state through the account-password message.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"
#include "foundation/EventBus.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockCodeBox.h"
#include "trading/AccountLine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace varnok {

class TFormCatalogue;
class TOpenApiCore;
class TStockItem;
class TStockListForm;
class TTradeItem;
class TSimpleChartForm;
class TTorvOrderEntry;
class TTorvQuoteView;
class TTorvInfoPage;
class TVirtualStringTree;
class THogaVST;
class TCheVST;
class TCustomMicheVST;
class TCustomJangoVST;
class TCustomTodayTradeVST;
class TWatchStockVST;
class TSPLogicVST;
class TVPLogicVST;
class TPerfGoldLogicVST;
class TStockScoreVST;
struct TAcctPwdOutParams;

enum class TTorvTradingFormType { stComplex = 0, stSimple = 1 };
enum class TTradeInfoTabType { tiJango, tiMiche, tiTodayTrade };

inline constexpr char kShowTorvFormAction[] = "acShowTorvForm";
inline constexpr char kShowSimplorOrderAction[] = "acShowSimplorOrder";

class TTorvTradingForm : public QWidget {
  public:
    enum class TMainTopTabType { mtSise = 0, mtInfo = 1 };

    static constexpr int kMaxMRUCount = 20;
    static constexpr int kWatchStockDataId = 5100;
    static constexpr int kHogaLevels = 10;
    static constexpr unsigned kTickRows = 24;
    // The account password's panel: verified and not verified ($00BBGGRR).
    static constexpr uint32_t kVerifiedColor = TAccountLine::kVerifiedColor,
                              kNotVerifiedColor = TAccountLine::kNotVerifiedColor;
    // The tab panels: main and trade-info tabs active, right-hand tabs active, inactive.
    static constexpr uint32_t kMainTabActiveColor = 0x00314AC8, kRightTabActiveColor = 0x00FF7C18,
                              kTabInactiveColor = 0x00EFEFEF, kTabInactiveFontColor = 0x00666666;
    static constexpr char kWrongPwdText[] = "계좌 비밀번호가 일치하지 않습니다.";
    static constexpr char kWrongPwdCountText[] = "계좌 비밀번호가 일치하지 않습니다(오류 횟수: %d)";
    static constexpr const char* kEnterPwdText = TAccountLine::kEnterPwdText;
    // The password entry's press on a verified account: the password held typed again; another one
    // that the broker took; another one it refused, the account staying verified.
    static constexpr char kPwdAlreadyVerifiedText[] = "이미 비밀번호가 확인된 계좌입니다.";
    static constexpr char kPwdRecheckedText[] = "입력한 계좌 비밀번호가 확인되었습니다.";
    static constexpr char kPwdRecheckRefusedText[] =
        "입력한 계좌 비밀번호가 일치하지 않습니다. 이전에 확인된 비밀번호로 계속 주문할 수 있습니다.";
    // After a refused one, the broker's count of wrong passwords when it gives one.
    static constexpr char kPwdErrCountText[] = " (오류 횟수: %d)";
    static constexpr char kNoBrokerText[] =
        "연결된 증권사가 없습니다. 계좌 줄의 '증권사 연결'에서 증권사를 선택하여 로그인하십시오.";

    explicit TTorvTradingForm(TTorvTradingFormType AFormType);
    ~TTorvTradingForm() override;
    TTorvTradingForm(const TTorvTradingForm&) = delete;
    TTorvTradingForm& operator=(const TTorvTradingForm&) = delete;

    // The variant's caption: "토르브종합주문" or "토르브간편주문".
    static std::string FormCaption(TTorvTradingFormType AFormType);

    TTorvTradingFormType TorvTradingFormType() const { return FTorvTradingFormType; }
    bool IsSimple() const { return FTorvTradingFormType == TTorvTradingFormType::stSimple; }
    const std::string& StockCode() const { return FStockCode; }
    // The account combo's text, trimmed, without "-".
    std::string SelectedAcctNo() const;
    TTradeInfoTabType TradeInfoTabType() const { return FTradeInfoTabType; }
    TMainTopTabType MainTopTabType() const { return FMainTopTabType; }
    int RightTopTabIndex() const { return FRightTopTabIndex; }
    TDateTime LastActivateTime() const { return FLastActivateTime; }
    bool IsShowing() const { return isVisible(); }
    bool IsClosing() const { return FClosing; }
    const std::shared_ptr<TTradeItem>& TradeItem() const { return FTradeItem; }
    const std::shared_ptr<TStockItem>& StockItemOfScreen() const { return FStockItem; }

    // Shows the window, or brings it to the front when it shows.
    void ShowForm();
    // Switches to the stock given by code or by name without announcing it; brings a showing window to
    // the front and never shows a hidden one.
    void ShowForm(const std::string& AStockCodeOrName);
    void ChangeStockCode(const std::string& AStockCode, bool AForce);

    void ChangeMainTopTabs(TMainTopTabType AType);
    void ChangeTradeInfoTabs(TTradeInfoTabType AType);
    void ChangeRightTopTabs(int AIndex);

    // The account line.
    TAccountLine& AccountLine() const { return *FAccountLine; }
    void UpdateTradeUI();
    // The one step that gives the screen the figures of the account it names: its cash, the sellable
    // quantity of the shown stock and the three grids (holdings, unfilled orders, today's trades); none
    // of an account whose password has not passed. Every event that may change them reaches it, through
    // ScheduleAccountFigures. What it changes reaches the screen in one paint: the grids repaint with
    // the cash and the quantity, not on their refresh timer's next tick.
    void ShowAccountFigures();
    // ShowAccountFigures once the events of this turn of the loop are in: a refresh's lists and cash,
    // announced one after the other, reload each grid once.
    void ScheduleAccountFigures();
    // ShowAccountFigures now, for the change of the account's figures the session announces last: the
    // grids draw the session's items as they are, and a paint already due when the change was made (a
    // tick's) runs before anything the loop is handed now, so a step left to the loop would let it draw
    // the grids' new figures beside the old cash.
    void ShowAccountFiguresNow();
    // The sellable quantity of the shown stock on the account the screen names; 0 without a holding.
    int64_t SellableQty() const;
    void UpdateAcctNoComboBox() { FAccountLine->UpdateAcctNoComboBox(); }
    void ApplySelectedAccount() { FAccountLine->ApplySelectedAccount(); }
    // Shows the selected account's password state (the other screen verified an account).
    void ShowSelectedAccountState() { FAccountLine->ShowSelectedAccountState(); }
    // Asks the session to check the password typed for the selected account.
    void VerifyAcctPwdFromUI();
    bool CheckAcctPwdVerified(bool AShowMsg);

    // The recent-stock list of a stock combo.
    void AddStockCodeToMRU(TStockCodeBox* ACombo, const std::string& AStockCode);
    std::vector<std::string> MRUCodes(const TStockCodeBox* ACombo) const;

    // The watch icons: removes every row of the shown stock from watch group 5100, or adds one.
    void ProcessWatchStockItemImageClick();
    void UpdateWatchStockUI();
    // 1 when the icons show the stock as watched, 0 when not, -1 before any picture was set.
    int WatchStockPictureIndex() const { return FWatchPictureIndex; }

    // The panel toggles of the complex screen.
    void TopMiddleButtonClick();
    void TopRightButtonClick();

    // The typed text of a stock combo, as the change handler sees it.
    // The search button beside a stock combo.
    void SearchStockCodeButtonClick(QComboBox* ACombo);
    // Follows the current broker session when it changed since the screen last looked.
    void FollowCurrentCore();

    // --- parts, for the user's hands and for tests
    TStockCodeBox* StockComboBox() const { return FStockComboBox; }
    TStockCodeBox* TradeStockComboBox() const { return FTradeStockComboBox; }
    QComboBox* AcctNoCombBox() const { return FAccountLine->AcctNoCombBox(); }
    QLineEdit* AcctPwdEdit() const { return FAccountLine->AcctPwdEdit(); }
    QWidget* AccPwdPanel() const { return FAccountLine->AccPwdPanel(); }
    QPushButton* AcctPwdInputButton() const { return FAccountLine->AcctPwdInputButton(); }
    QPushButton* KiwoomAcctPwdButton() const { return FAccountLine->KiwoomAcctPwdButton(); }
    QPushButton* BrokerConnectButton() const { return FAccountLine->BrokerConnectButton(); }
    QLabel* SecuritiesCompLabel() const { return FAccountLine->SecuritiesCompLabel(); }
    QLabel* UserNameLabel() const { return FAccountLine->UserNameLabel(); }
    QLabel* StockNameLabel() const { return FStockNameLabel; }
    QLabel* TradeStockNameLabel() const { return FTradeStockNameLabel; }
    QLineEdit* FilterStockEdit() const { return FFilterStockEdit; }
    QToolButton* TopMiddleButton() const { return FTopMiddleButton; }
    QToolButton* TopRightButton() const { return FTopRightButton; }
    QWidget* MainLeftBasePanel() const { return FMainLeftBasePanel; }
    QWidget* MainRightBasePanel() const { return FMainRightBasePanel; }
    QStackedWidget* MainPageControl() const { return FMainPageControl; }
    QStackedWidget* TradeInfoPageControl() const { return FTradeInfoPageControl; }
    QStackedWidget* RightPageControl() const { return FRightPageControl; }
    TStockListForm* StockListForm() const;
    bool IsStockListShowing() const;
    // The panel colour of the password controls ($00BBGGRR).
    uint32_t AcctPwdColor() const { return FAccountLine->AcctPwdColor(); }
    // Whether a tab panel is drawn active.
    static bool IsTabPanelActive(const QWidget* APanel);

    TTorvOrderEntry& OrderEntry() const { return *FOrderEntry; }
    TTorvQuoteView& QuoteView() const { return *FQuoteView; }
    TTorvInfoPage* InfoPage() const { return FInfoPage.get(); }
    TSimpleChartForm* SimpleChartForm() const { return FSimpleChartForm; }
    THogaVST& Hoga() const { return *FHogaVST; }
    TCheVST& Che() const { return *FCheVST; }
    TCustomMicheVST& Miche() const { return *FMicheVST; }
    TCustomJangoVST& Jango() const { return *FJangoVST; }
    TCustomTodayTradeVST& TodayTrade() const { return *FTodayTradeVST; }
    TWatchStockVST* WatchStockVST() const { return FWatchStockVST.get(); }

    // Sizes of the designed screen.
    static constexpr int kLeftWidth = 1253, kRightWidth = 427, kHeaderHeight = 34, kSiseTitleHeight = 56,
                         kSiseSubHeight = 28, kTradeMainHeight = 534, kHogaPanelWidth = 525,
                         kChartHeight = 290, kStrengthBarHeight = 10;

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void CreateControls();
    QWidget* CreateTopHeader();
    QWidget* CreateTradeMainPanel();
    QWidget* CreateHogaPanel();
    QWidget* CreateAccountLine();
    QWidget* CreateTradeInfoPanel();
    QWidget* CreateRightPanel();
    TStockCodeBox* NewStockCombo(const char* AName);
    void PlaceHogaOverlays();
    void CreateGrids();
    void LoadMRU();
    void SaveMRU();
    void SubscribeMessages();
    void SubscribeHub();
    void FormShowSteps();
    void UpdateStockItemUI();
    void ClearOrShowTradeItem();
    void RegisterStockRealtime();
    void RenewStockFeeds();
    // The connection labels and, before any broker login, the message line's word that no broker is
    // connected.
    void ShowConnStatus(TConnOpenApiStatus AStatus);
    // The account the line names was shown: its figures, and the password ask while it waits for one.
    void ShowAccountState();
    // While the named account waits for its password the message line asks for it; once it passed the
    // ask goes.
    void ShowPasswordAsk();
    void ApplyTopMiddleState(bool AResize);
    void ApplyTopRightState(bool AResize);
    void ApplyFilter();
    void OnAcctPwdOutParams(const TAcctPwdOutParams& AOut);
    void ShowInfoBox(const std::string& AText);
    void SetCaptionText(const QString& ACaption);

    std::string FStockCode;
    std::shared_ptr<TStockItem> FStockItem;
    bool FDisableEvent = false;
    TTorvTradingFormType FTorvTradingFormType;
    TTradeInfoTabType FTradeInfoTabType = TTradeInfoTabType::tiJango;
    TMainTopTabType FMainTopTabType = TMainTopTabType::mtSise;
    int FRightTopTabIndex = 0;
    std::shared_ptr<TTradeItem> FTradeItem;
    bool FDisableStockCodeMsg = false;
    TDateTime FLastActivateTime = 0;
    bool FClosing = false;
    bool FLoadingMRU = false;
    int FWatchPictureIndex = -1;
    bool FAccountFiguresDue = false;
    // The verified account whose entry this screen asked to check another password for.
    std::string FRecheckAcctNo;

    // --- controls
    QWidget* FMainLeftBasePanel = nullptr;
    QWidget* FMainRightBasePanel = nullptr;
    QWidget* FTopHeaderPanel = nullptr;
    TStockCodeBox* FStockComboBox = nullptr;
    QToolButton* FSearchStockCodeButton = nullptr;
    QLabel* FStockNameLabel = nullptr;
    QLabel* FStockStateLabel = nullptr;
    QToolButton* FWatchStockItemImage = nullptr;
    QLabel* FSiseTabPanel = nullptr;
    QLabel* FInfoTabPanel = nullptr;
    QToolButton* FShowChartButton = nullptr;
    QToolButton* FTopMiddleButton = nullptr;
    QToolButton* FTopRightButton = nullptr;
    QStackedWidget* FMainPageControl = nullptr;
    QWidget* FSiseTabSheet = nullptr;
    QWidget* FInfoTabSheet = nullptr;
    QWidget* FChartMainPanel = nullptr;
    QWidget* FTradeMainPanel = nullptr;
    QWidget* FHogaPanel = nullptr;
    TStockCodeBox* FTradeStockComboBox = nullptr;
    QToolButton* FTradeSearchStockCodeButton = nullptr;
    QLabel* FTradeStockNameLabel = nullptr;
    QLabel* FTradeStockStateLabel = nullptr;
    QToolButton* FTradeWatchStockItemImage = nullptr;
    TAccountLine* FAccountLine = nullptr;
    std::vector<QLabel*> FTradeInfoTabPanels;  // by TTradeInfoTabType
    QStackedWidget* FTradeInfoPageControl = nullptr;
    QLineEdit* FFilterStockEdit = nullptr;
    std::vector<QLabel*> FTabPanels;  // the five right-hand tabs
    QStackedWidget* FRightPageControl = nullptr;
    QTimer* FUpdateStockItemUITimer = nullptr;

    TVirtualStringTree* FHogaTree = nullptr;
    TVirtualStringTree* FCheTree = nullptr;
    TVirtualStringTree* FMicheTree = nullptr;
    TVirtualStringTree* FJangoTree = nullptr;
    TVirtualStringTree* FTodayTradeTree = nullptr;
    TVirtualStringTree* FWatchTree = nullptr;
    TVirtualStringTree* FSPTree = nullptr;
    TVirtualStringTree* FVPTree = nullptr;
    TVirtualStringTree* FPFTree = nullptr;
    TVirtualStringTree* FScoreTree = nullptr;

    // --- the parts other code fills
    std::unique_ptr<TTorvQuoteView> FQuoteView;
    std::unique_ptr<TTorvOrderEntry> FOrderEntry;
    std::unique_ptr<TTorvInfoPage> FInfoPage;
    TSimpleChartForm* FSimpleChartForm = nullptr;  // complex only; owned by the chart panel

    // --- grid controllers
    std::unique_ptr<THogaVST> FHogaVST;
    std::unique_ptr<TCheVST> FCheVST;
    std::unique_ptr<TCustomMicheVST> FMicheVST;
    std::unique_ptr<TCustomJangoVST> FJangoVST;
    std::unique_ptr<TCustomTodayTradeVST> FTodayTradeVST;
    std::unique_ptr<TWatchStockVST> FWatchStockVST;
    std::unique_ptr<TSPLogicVST> FSPVST;
    std::unique_ptr<TVPLogicVST> FVPVST;
    std::unique_ptr<TPerfGoldLogicVST> FPerfGoldVST;
    std::unique_ptr<TStockScoreVST> FStockScoreVST;

    std::vector<TMessageSubscription> FMessages;
    std::vector<TEventSubscription> FHubEvents;
};

// The two variants' single instances, made on first call (no owner); a closed screen is freed and the
// next call makes a new one.
TTorvTradingForm* GetTorvTradingForm();
TTorvTradingForm* GetTorvTradingFormSimple();
TTorvTradingForm* GetTorvTradingForm(TTorvTradingFormType AFormType);
// The variant's instance when one exists and is not closing; never makes one.
TTorvTradingForm* TorvTradingFormIfAny(TTorvTradingFormType AFormType);
bool IsTorvTradingFormShowing();
bool IsTorvTradingFormSimpleShowing();

// The catalogue's rows of the two variants ("acShowTorvForm", "acShowSimplorOrder").
void AddTorvTradingRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
