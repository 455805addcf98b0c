#pragma once
// The push notice window ("알림"): one notice with its title and body, borderless, dragged by its title
// bar; web addresses in the body are links that open in the browser. There is one such window; it
// frees itself when closed and keeps its bounds in the settings.

#include <QLabel>
#include <QTextBrowser>
#include <QToolButton>
#include <QWidget>
#include <string>

namespace varnok {

class TPushNoticeForm final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFormName = "PushNoticeForm";

    explicit TPushNoticeForm(QWidget* AParent = nullptr);
    ~TPushNoticeForm() override;

    // Fills the window with the trimmed title and body and shows it, or brings it to the front.
    void ShowForm(const std::string& ATitle, const std::string& ABodyText);

    QString TitleText() const { return FTitleLabel->text(); }
    QTextBrowser* Body() const { return FBody; }
    QWidget* TitlePanel() const { return FTitlePanel; }
    QLabel* CloseLabel() const { return FCloseLabel; }
    QToolButton* CloseButton() const { return FCloseButton; }
    // Opens a link of the body in the browser.
    void OpenLink(const QUrl& AUrl);

  protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QToolButton* FCloseButton = nullptr;
    QTextBrowser* FBody = nullptr;
    QWidget* FBottomPanel = nullptr;
    QLabel* FCloseLabel = nullptr;
    QPoint FDragOffset;
    bool FDragging = false;
};

// The body as rich text: the text escaped, line breaks kept, web addresses turned into links.
QString LinkifiedText(const QString& APlainText);

// The notice window, made on first use (without owner); null after it closed until the next use.
TPushNoticeForm* PushNoticeForm();
// The window when it exists, without making one.
TPushNoticeForm* PushNoticeFormIfAny();

}  // namespace varnok
