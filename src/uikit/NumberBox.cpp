/*
 * Shows a number as text with thousands separators and keeps FOptions.Value beside it. A user's
 * edit arrives in TextEdited, which parses the text without commas, stores the value and, for
 * integers, has SetText write it back with separators. A step starts from the number in the text,
 * adds, clamps and goes through one of the SetValueAs methods. The limits act on steps only.
 */
#include "uikit/NumberBox.h"

#include <QLineEdit>
#include <cmath>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

// Counts the commas among the first APos characters: "1,234,567" with APos 5 gives 1. An APos past
// the end counts the whole text, a negative one nothing.
int CommasBefore(const QString& AText, int APos) {
    int count = 0;
    for (int i = 0; i < std::min<int>(APos, AText.size()); ++i)
        if (AText[i] == ',') ++count;
    return count;
}

QString WithoutCommas(const QString& AText) {
    QString text = AText;
    text.remove(',');
    return text.trimmed();
}

}  // namespace

TSpTBXSpinEdit::TSpTBXSpinEdit(QWidget* AOwner) : QAbstractSpinBox(AOwner) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& AText) {
        RunLogged("TSpTBXSpinEdit.TextEdited", [&] { TextEdited(AText); });
    });
    // textChanged also fires for text set by the program, unlike textEdited above, so OnChange
    // runs for steps and the setters too.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange) RunLogged("TSpTBXSpinEdit.OnChange", [this] { OnChange(); });
    });
}

QString TSpTBXSpinEdit::GetText() const {
    return WithoutCommas(lineEdit()->text());
}

// Text that does not parse, such as an empty entry, gives the last stored value rounded to the
// nearest integer.
int64_t TSpTBXSpinEdit::ValueAsInteger() const {
    bool ok = false;
    const qlonglong value = GetText().toLongLong(&ok);
    return ok ? value : static_cast<int64_t>(std::llround(FOptions.Value));
}

void TSpTBXSpinEdit::SetValueAsInteger(int64_t AValue) {
    FOptions.Value = static_cast<double>(AValue);
    lineEdit()->setText(QString::fromStdString(FormatThousands(AValue)));
    lineEdit()->setCursorPosition(lineEdit()->text().size());
}

double TSpTBXSpinEdit::ValueAsExtended() const {
    bool ok = false;
    const double value = GetText().toDouble(&ok);
    return ok ? value : 0;
}

void TSpTBXSpinEdit::SetValueAsExtended(double AValue) {
    FOptions.Value = AValue;
    // The format is itself built by Format: Decimals 2 gives "%.2n", which then formats the value.
    // Negative Decimals count as 0.
    const std::string format = Format("%%.%dn", {std::max(0, FOptions.Decimals)});
    lineEdit()->setText(QString::fromStdString(Format(format, {AValue})));
    lineEdit()->setCursorPosition(lineEdit()->text().size());
}

void TSpTBXSpinEdit::SetText(double AValue) {
    if (FOptions.ValueType != TSpinValueType::evtInteger) {
        SetValueAsExtended(AValue);
        return;
    }
    QLineEdit* edit = lineEdit();
    const int p = edit->cursorPosition();
    const QString current = edit->text();
    const QString next = QString::fromStdString(FormatThousands(static_cast<int64_t>(std::llround(AValue))));
    // A zero already on show is not rewritten, so the text and the caret stay as they are.
    if (next == QStringLiteral("0") && current.startsWith('0')) return;
    const int before = CommasBefore(current, p);
    // The caret's place is shifted by the change in length before the commas are counted. Typing 4
    // after "123" gives "1234" with p 4; next is "1,234", so before is 0, after is
    // CommasBefore(next, 5) = 1, and the caret goes to 5, behind the 4.
    const int after = CommasBefore(next, p + static_cast<int>(next.size() - current.size()));
    FSettingText = true;
    edit->setText(next);
    FSettingText = false;
    edit->setCursorPosition(after > before ? p + 1 : p);
}

void TSpTBXSpinEdit::TextEdited(const QString& AText) {
    if (FSettingText) return;
    const QString text = WithoutCommas(AText);
    // Empty or unreadable text leaves FOptions.Value as it was, which is what ValueAsInteger falls
    // back to.
    if (text.isEmpty()) return;
    bool ok = false;
    const double value = FOptions.ValueType == TSpinValueType::evtInteger
                             ? static_cast<double>(text.toLongLong(&ok))
                             : text.toDouble(&ok);
    if (!ok) return;
    FOptions.Value = value;
    // Typed digits show their separators at once; a number being typed with decimals stays as typed.
    if (FOptions.ValueType == TSpinValueType::evtInteger) SetText(value);
}

// With differing limits MinValue must be the smaller one, as std::clamp requires.
double TSpTBXSpinEdit::Clamped(double AValue) const {
    if (FOptions.MinValue == FOptions.MaxValue) return AValue;
    return std::clamp(AValue, FOptions.MinValue, FOptions.MaxValue);
}

void TSpTBXSpinEdit::stepBy(int ASteps) {
    const double base = FOptions.ValueType == TSpinValueType::evtInteger
                            ? static_cast<double>(ValueAsInteger())
                            : ValueAsExtended();
    // ASteps is negative for steps down: 1,000 with Increment 100 and -3 steps gives 700, or 800
    // when MinValue is 800 and MaxValue 5,000.
    const double value = Clamped(base + ASteps * FOptions.Increment);
    if (FOptions.ValueType == TSpinValueType::evtInteger)
        SetValueAsInteger(static_cast<int64_t>(std::llround(value)));
    else
        SetValueAsExtended(value);
}

}  // namespace varnok
