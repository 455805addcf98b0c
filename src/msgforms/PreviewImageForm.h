#pragma once
// The send preview: the picture (an animated GIF moves) or the PDF file the writer is about to send,
// with a line for its description; answers send (QDialog::Accepted) or cancel.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QMovie;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;

namespace varnok {

class TPreviewImageForm final : public QDialog {
  public:
    explicit TPreviewImageForm(QWidget* AParent = nullptr);
    ~TPreviewImageForm() override;

    // Loads the file into its view and places the window over ATargetForm (AOffsetY above its bottom).
    // False, with the reason in AError, when the picture or the document cannot be loaded: the window
    // is then not to be shown.
    bool Prepare(const std::string& AFileName, QWidget* ATargetForm, int AOffsetY, bool AIsPDF,
                 std::string& AError);
    // Prepare, then shows modally: QDialog::Accepted when the user sent, Rejected otherwise (also when
    // the file could not be loaded; AError then says why).
    int ShowForm(const std::string& AFileName, QWidget* ATargetForm, int AOffsetY, bool AIsPDF,
                 std::string& AError);

    // The trimmed description when sent, empty when cancelled.
    const std::string& Desc() const { return FDesc; }
    QLineEdit* DescEdit() const { return FDescEdit; }
    bool ShowsPdf() const;
    bool ShowsGif() const;
    bool ShowsPicture() const;
    QSize PictureSize() const;
    void Send();
    void Cancel();

  protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;

  private:
    std::string FDesc;
    std::string FFileName;
    bool FIsPDF = false;
    QLabel* FTitleLabel = nullptr;
    QStackedWidget* FStack = nullptr;
    QLabel* FPreviewImage = nullptr;
    QLabel* FGifImage = nullptr;
    QPdfView* FPdfView = nullptr;
    QLineEdit* FDescEdit = nullptr;
    std::unique_ptr<QMovie> FGif;
    std::unique_ptr<QPdfDocument> FPdf;
    QPoint FDragFrom;
};

namespace testseam {
// Answers the send preview instead of the user (the window is prepared and never shown modally);
// null restores the modal window.
void SetPreviewAnswer(std::function<int(TPreviewImageForm& AForm)> AAnswer);
}  // namespace testseam

}  // namespace varnok
