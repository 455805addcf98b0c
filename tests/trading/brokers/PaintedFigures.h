#pragma once
// What an order screen has put on the screen of its account's figures, paint pass by paint pass: the
// cash and sellable boxes as their last paint drew them and the rows of an account grid as its
// viewport's last paint drew them. A pass of the window is its update request: the figures are taken at
// the start of each pass for the pass before, so that a refresh that reaches the screen in two paints
// shows as a pass whose figures are half old.

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace varnok::orderscreen {

struct TPaintedFigures {
    std::string Cash;
    std::string Sellable;
    int Rows = -1;
    bool operator==(const TPaintedFigures&) const = default;
};
inline std::ostream& operator<<(std::ostream& AOut, const TPaintedFigures& A) {
    return AOut << "{cash " << A.Cash << ", sellable " << A.Sellable << ", rows " << A.Rows << "}";
}

class TPaintedFiguresRecorder final : public QObject {
  public:
    // AWindow: the screen's window; ARows: the grid's rows now (what its viewport's paint draws).
    TPaintedFiguresRecorder(QWidget* AWindow, QLineEdit* ACash, QLineEdit* ASellable, QWidget* AViewport,
                            std::function<int()> ARows)
        : FWindow(AWindow),
          FCash(ACash),
          FSellable(ASellable),
          FViewport(AViewport),
          FRows(std::move(ARows)) {
        // What shows when the recording starts was painted before it.
        FNow = {ACash->text().toStdString(), ASellable->text().toStdString(), FRows()};
        FPasses.push_back(FNow);
        for (QObject* watched : {static_cast<QObject*>(AWindow), static_cast<QObject*>(ACash),
                                 static_cast<QObject*>(ASellable), static_cast<QObject*>(AViewport)})
            watched->installEventFilter(this);
    }
    ~TPaintedFiguresRecorder() override {
        for (QObject* watched : {static_cast<QObject*>(FWindow), static_cast<QObject*>(FCash),
                                 static_cast<QObject*>(FSellable), static_cast<QObject*>(FViewport)})
            watched->removeEventFilter(this);
    }
    TPaintedFiguresRecorder(const TPaintedFiguresRecorder&) = delete;
    TPaintedFiguresRecorder& operator=(const TPaintedFiguresRecorder&) = delete;

    // The figures each pass left on the screen, a pass that changed none of them left out.
    std::vector<TPaintedFigures> Passes() {
        Commit();
        return FPasses;
    }

  protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FWindow && AEvent->type() == QEvent::UpdateRequest) Commit();
        if (AEvent->type() == QEvent::Paint) {
            if (AWatched == FCash) FNow.Cash = FCash->text().toStdString();
            if (AWatched == FSellable) FNow.Sellable = FSellable->text().toStdString();
            if (AWatched == FViewport) FNow.Rows = FRows();
        }
        return false;
    }

  private:
    void Commit() {
        if (!(FPasses.back() == FNow)) FPasses.push_back(FNow);
    }

    QWidget* FWindow;
    QLineEdit* FCash;
    QLineEdit* FSellable;
    QWidget* FViewport;
    std::function<int()> FRows;
    TPaintedFigures FNow;
    std::vector<TPaintedFigures> FPasses;
};

inline std::string Describe(const std::vector<TPaintedFigures>& APasses) {
    std::string text;
    for (const TPaintedFigures& pass : APasses) {
        text += " {cash " + pass.Cash + ", sellable " + pass.Sellable + ", rows " +
                std::to_string(pass.Rows) + "}";
    }
    return text;
}

}  // namespace varnok::orderscreen
