/*
 * Shows a picture, an animated GIF or a PDF file in a frameless dialog before it is sent, and
 * takes a one-line description for it. ShowForm runs Prepare, which loads the file into one of
 * three stacked views, and only on success gets the answer, from an installed function or the
 * modal loop. Send and Cancel settle FDesc before they close the dialog, so the description is
 * read after the answer. The form owns the movie and the document, while the views only point at
 * them.
 */
#include "msgforms/PreviewImageForm.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPdfDocument>
#include <QPdfView>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>

#include "foundation/ProcessContext.h"
#include "messenger/MessengerHtml.h"

namespace varnok {

namespace {
struct TPreviewAnswer {
    std::function<int(TPreviewImageForm&)> Answer;
};
}  // namespace

// The function is kept in the context, not in a form, so it can be set before a form exists. A
// null one is stored as empty, which ShowForm passes over.
void testseam::SetPreviewAnswer(std::function<int(TPreviewImageForm& AForm)> AAnswer) {
    ContextOwned<TPreviewAnswer>().Answer = std::move(AAnswer);
}

// Without a window frame there is no title bar to drag, so the title label stands in for it,
// together with the two mouse handlers.
TPreviewImageForm::TPreviewImageForm(QWidget* AParent)
    : QDialog(AParent, Qt::FramelessWindowHint | Qt::Dialog) {
    setWindowTitle(QStringLiteral("이미지 보내기"));
    setObjectName(QStringLiteral("PreviewImageForm"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TPreviewImageForm { background: white; border: 1px solid #9aa; }"));
    resize(482, 472);

    auto* layout = new QVBoxLayout(this);
    FTitleLabel = new QLabel(QStringLiteral("이미지 보내기"), this);
    FTitleLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; padding: 4px;"));
    FTitleLabel->setCursor(Qt::SizeAllCursor);
    layout->addWidget(FTitleLabel);

    FStack = new QStackedWidget(this);
    FPreviewImage = new QLabel(FStack);
    FPreviewImage->setAlignment(Qt::AlignCenter);
    FPreviewImage->setStyleSheet(QStringLiteral("background: #EFEFEF;"));
    FPreviewImage->setMinimumSize(1, 1);
    FGifImage = new QLabel(FStack);
    FGifImage->setAlignment(Qt::AlignCenter);
    FPdfView = new QPdfView(FStack);
    FPdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    FPdfView->setPageMode(QPdfView::PageMode::MultiPage);
    FStack->addWidget(FPreviewImage);
    FStack->addWidget(FGifImage);
    FStack->addWidget(FPdfView);
    layout->addWidget(FStack, 1);

    FDescEdit = new QLineEdit(this);
    FDescEdit->setPlaceholderText(QStringLiteral("설명"));
    layout->addWidget(FDescEdit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* send = new QPushButton(QStringLiteral(" 보내기"), this);
    // Return in the description line sends.
    send->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, [this] { Send(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

// The members are destroyed before the base class deletes the child widgets, so the view has to
// let go of the document here while both still exist.
TPreviewImageForm::~TPreviewImageForm() {
    if (FGif) FGif->stop();
    FPdfView->setDocument(nullptr);
}

bool TPreviewImageForm::Prepare(const std::string& AFileName, QWidget* ATargetForm, int AOffsetY, bool AIsPDF,
                                std::string& AError) {
    FFileName = AFileName;
    FIsPDF = AIsPDF;
    const QString file = QString::fromStdString(AFileName);
    if (AIsPDF) {
        setWindowTitle(QStringLiteral("PDF 보내기"));
        FTitleLabel->setText(QStringLiteral("PDF 보내기"));
        FPdf = std::make_unique<QPdfDocument>();
        // A document that loads but has no pages is refused too.
        if (FPdf->load(file) != QPdfDocument::Error::None || FPdf->pageCount() < 1) {
            AError = "PDF 파일을 열 수 없습니다: " + QFileInfo(file).fileName().toStdString();
            return false;
        }
        std::string title;
        GetPdfThumbnailAndTitle(AFileName, nullptr, title);
        FDescEdit->setText(QString::fromStdString(title));
        FPdfView->setDocument(FPdf.get());
        FStack->setCurrentWidget(FPdfView);
    } else {
        if (!QFileInfo::exists(file)) {
            AError = "파일이 없습니다: " + QFileInfo(file).fileName().toStdString();
            return false;
        }
        // The extension decides, not the content: "A.GIF" is played as a movie, a GIF named ".png"
        // is read as a still picture.
        if (QFileInfo(file).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
            FGif = std::make_unique<QMovie>(file);
            if (!FGif->isValid()) {
                AError = "이미지를 열 수 없습니다: " + QFileInfo(file).fileName().toStdString();
                return false;
            }
            FGifImage->setMovie(FGif.get());
            FGif->start();
            FStack->setCurrentWidget(FGifImage);
        } else {
            QImageReader reader(file);
            // Must come before read(): the orientation stored in the file is then applied, and the
            // size kept below is that of the upright picture.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull()) {
                AError = "이미지를 열 수 없습니다: " + QFileInfo(file).fileName().toStdString();
                return false;
            }
            const QPixmap pixmap = QPixmap::fromImage(image);
            // The label may hold a scaled copy, so the full size is kept beside it for
            // PictureSize.
            FPreviewImage->setProperty("sourceSize", pixmap.size());
            // Only shrinks: 1600x900 becomes 440x247, 300x680 becomes 150x340, and 300x200 stays
            // as it is.
            FPreviewImage->setPixmap(
                pixmap.size().width() > 440 || pixmap.size().height() > 340
                    ? pixmap.scaled(440, 340, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : pixmap);
            FStack->setCurrentWidget(FPreviewImage);
        }
    }
    // Resized first, since the move uses the resulting height. A target at (100, 50) of 600x800, a
    // form 472 high and an offset of 60 give a width of 500 at (150, 318), so the form ends at
    // 790, 60 above the target's bottom at 850.
    if (ATargetForm) {
        const QRect target = ATargetForm->frameGeometry();
        resize(std::max(200, target.width() - 100), height());
        move(target.left() + 50, target.top() + target.height() - height() - AOffsetY);
    }
    return true;
}

// An installed answer is asked only after Prepare succeeded, so an unreadable file is rejected
// with it as well.
int TPreviewImageForm::ShowForm(const std::string& AFileName, QWidget* ATargetForm, int AOffsetY, bool AIsPDF,
                                std::string& AError) {
    if (!Prepare(AFileName, ATargetForm, AOffsetY, AIsPDF, AError)) return QDialog::Rejected;
    if (auto* seam = ContextExisting<TPreviewAnswer>(); seam && seam->Answer) return seam->Answer(*this);
    FDescEdit->setFocus();
    return exec();
}

bool TPreviewImageForm::ShowsPdf() const {
    return FStack->currentWidget() == FPdfView && FPdf;
}
bool TPreviewImageForm::ShowsGif() const {
    return FStack->currentWidget() == FGifImage && FGif;
}
// The picture page is current from the start, so the pixmap test is what tells a loaded picture
// from an untouched form.
bool TPreviewImageForm::ShowsPicture() const {
    return FStack->currentWidget() == FPreviewImage && !FPreviewImage->pixmap().isNull();
}
// An invalid size when no still picture was loaded, as for a GIF or a PDF.
QSize TPreviewImageForm::PictureSize() const {
    return FPreviewImage->property("sourceSize").toSize();
}

// A description of blanks alone becomes empty and is still accepted, so an empty Desc() does not
// mean cancelled.
void TPreviewImageForm::Send() {
    FDesc = FDescEdit->text().trimmed().toStdString();
    done(QDialog::Accepted);
}

void TPreviewImageForm::Cancel() {
    FDesc.clear();
    done(QDialog::Rejected);
}

// FDragFrom is the cursor's distance from the window's corner; a null point means no drag. Pressed
// at (260, 115) with the window at (200, 100) it is (60, 15), and a move to (300, 150) puts the
// window at (240, 135).
void TPreviewImageForm::mousePressEvent(QMouseEvent* AEvent) {
    if (FTitleLabel->geometry().contains(AEvent->position().toPoint()))
        FDragFrom = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
    else
        FDragFrom = {};
    QDialog::mousePressEvent(AEvent);
}

void TPreviewImageForm::mouseMoveEvent(QMouseEvent* AEvent) {
    if (!FDragFrom.isNull() && (AEvent->buttons() & Qt::LeftButton))
        move(AEvent->globalPosition().toPoint() - FDragFrom);
    QDialog::mouseMoveEvent(AEvent);
}

}  // namespace varnok
