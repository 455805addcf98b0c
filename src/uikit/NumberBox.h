#pragma once
// The number entry box for amounts: an entry with up and down steps that shows its number with
// thousands separators while the user types or steps it. The caret keeps its place among the digits
// when separators come or go.

#include <QAbstractSpinBox>
#include <QString>
#include <functional>

namespace varnok {

enum class TSpinValueType { evtInteger, evtFloat };

// The value, its kind and its limits, as the box's options.
struct TSpinOptions {
    double Value = 0;
    TSpinValueType ValueType = TSpinValueType::evtInteger;
    int Decimals = 2;  // floating point only
    double Increment = 1;
    double MinValue = 0;  // no limits while MinValue == MaxValue
    double MaxValue = 0;
    QString Prefix;
    QString Postfix;
};

class TSpTBXSpinEdit : public QAbstractSpinBox {
  public:
    explicit TSpTBXSpinEdit(QWidget* AOwner = nullptr);

    TSpinOptions& SpinOptions() { return FOptions; }
    const TSpinOptions& SpinOptions() const { return FOptions; }

    // The text without "," as an integer; the options' value when it is not one.
    int64_t ValueAsInteger() const;
    // Sets the value, shows it with separators and puts the caret last.
    void SetValueAsInteger(int64_t AValue);
    // The text without "," as a number; 0 when it is not one.
    double ValueAsExtended() const;
    // Sets the value, shows it with the options' decimals and separators and puts the caret last.
    void SetValueAsExtended(double AValue);

    // The text the options read a value from: the box's text without ",".
    QString GetText() const;
    // Shows AValue as the options ask (integer: separators, caret rule).
    void SetText(double AValue);

    void stepBy(int ASteps) override;

    // After each change of the text.
    std::function<void()> OnChange;

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

  private:
    void TextEdited(const QString& AText);
    double Clamped(double AValue) const;

    TSpinOptions FOptions;
    bool FSettingText = false;
};

}  // namespace varnok
