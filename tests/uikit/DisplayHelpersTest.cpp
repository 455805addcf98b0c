// The display helpers of the windows (arrows, colours, signed numbers, transparency, rounded corners)
// and the program's window list with CloseAllForms.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

#include "kit/Kit.h"
#include "uikit/DisplayHelpers.h"
#include "uikit/FormRegistry.h"

using namespace varnok;

namespace {

// The sign alone picks the arrow, however small the value: 0.01 gives the same up arrow as 7, and
// exact zero gives an empty text, not a third symbol.
TEST(DisplayHelpers, ArrowsAndClasses) {
    EXPECT_EQ(GetUpDownArrow(0.01), "▲");
    EXPECT_EQ(GetUpDownArrow(-3), "▼");
    EXPECT_EQ(GetUpDownArrow(0), "");
    EXPECT_EQ(GetIntUpDownArrow(7), "▲");
    EXPECT_EQ(GetIntUpDownArrow(-7), "▼");
    EXPECT_EQ(GetIntUpDownArrow(0), "");
    // This variant takes a class code, not a value, so 5 is no rise here: a code that is neither
    // kUp nor kDown gives no arrow.
    EXPECT_EQ(GetUpDownTypeArrow(kUp), "▲");
    EXPECT_EQ(GetUpDownTypeArrow(kDown), "▼");
    EXPECT_EQ(GetUpDownTypeArrow(0), "");
    EXPECT_EQ(GetUpDownTypeArrow(5), "");
    EXPECT_EQ(GetUpDownType(2.5), kUp);
    EXPECT_EQ(GetUpDownType(-0.5), kDown);
    EXPECT_EQ(GetUpDownType(0), kUnchanged);
    // The first argument is judged against the second, so 3 against 2 is up and swapping them
    // turns the class round.
    EXPECT_EQ(CompareUpDown(3, 2), kUp);
    EXPECT_EQ(CompareUpDown(2, 3), kDown);
    EXPECT_EQ(CompareUpDown(2, 2), kUnchanged);
}

TEST(DisplayHelpers, SignedValueTexts) {
    struct Case {
        int Decimals;
        bool HideZero, Plus;
        const char* Suffix;
        double Value;
        const char* Text;
    };
    // HideZero empties the text of a zero. Plus marks a positive value, while a minus shows with
    // or without it. Decimals of -1 give two places, so 0 becomes 0.00 as it does with 2.
    const Case cases[] = {
        {1, false, true, "%", 1234.5, "+1,234.5%"},
        {1, false, false, "%", 1234.5, "1,234.5%"},
        {0, true, false, "", 0, ""},
        {0, false, false, "", 0, "0"},
        {2, false, false, "", 0, "0.00"},
        {-1, false, false, "", 0, "0.00"},
        {0, false, true, "주", -1234567, "-1,234,567주"},
        {2, false, true, "", 0.5, "+0.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSignedValueText(c.Decimals, c.HideZero, c.Plus, c.Suffix, c.Value), c.Text) << c.Value;
}

TEST(DisplayHelpers, LabelsFollowTheClass) {
    QLabel label;
    // The class is passed apart from the value, so the caller derives it from the same number.
    // Here 12.3 gives arrow, plus sign, one decimal and suffix.
    SetUpDownLabelValue(&label, GetUpDownType(12.3), 1, true, true, "%", true, false, 12.3);
    EXPECT_EQ(label.text(), QStringLiteral("▲+12.3%"));
    EXPECT_EQ(LabelFontColor(&label), kLabelUpColor);
    SetUpDownLabelValue(&label, GetUpDownType(-4), 0, true, true, "", false, false, -4);
    EXPECT_EQ(label.text(), QStringLiteral("▼-4"));
    EXPECT_EQ(LabelFontColor(&label), kLabelDownColor);
    // The label still has the down colour, so black proves that the unchanged class resets it; the
    // text "0" is left out.
    SetUpDownLabelText(&label, kUnchanged, "0", false, true, true);
    EXPECT_EQ(label.text(), QString());
    EXPECT_EQ(LabelFontColor(&label), clBlack);
    // Without the colour flag the colour stays.
    SetUpDownLabelText(&label, kUp, "5", false, false, false);
    EXPECT_EQ(LabelFontColor(&label), clBlack);

    // The caller gives the rise colour, then the fall colour. The size of the change is not shown:
    // 300 leaves just an arrow, and 0 clears the text and uses neither colour.
    SetChangeLabel(&label, 300, 0x004A4AFF, 0x00FF7C18);
    EXPECT_EQ(label.text(), QStringLiteral("▲"));
    EXPECT_EQ(LabelFontColor(&label), 0x004A4AFFu);
    SetChangeLabel(&label, -1, 0x004A4AFF, 0x00FF7C18);
    EXPECT_EQ(LabelFontColor(&label), 0x00FF7C18u);
    SetChangeLabel(&label, 0, 0x004A4AFF, 0x00FF7C18);
    EXPECT_EQ(label.text(), QString());
    EXPECT_EQ(LabelFontColor(&label), clBlack);
    SetChangeLabel(nullptr, 1, 0, 0);  // nothing for no label
}

TEST(DisplayHelpers, TransparencyAndRoundedCorners) {
    // The argument is a percentage of transparency, the result an opacity of 0 to 255: 20 leaves
    // 80 % of 255, which is 204.
    EXPECT_EQ(TransparencyAlpha(20), 204);
    EXPECT_EQ(TransparencyAlpha(0), 255);
    EXPECT_EQ(TransparencyAlpha(100), 0);
    QWidget window;
    window.resize(200, 100);
    SetWindowTransparency(&window, true, 20);
    EXPECT_NEAR(window.windowOpacity(), 204 / 255.0, 0.01);
    // With the flag off the percentage has no effect, though 20 is still passed.
    SetWindowTransparency(&window, false, 20);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    SetRoundFormRegion(&window, 10, 10);
    const QRegion mask = window.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "the corner is cut";
    EXPECT_TRUE(mask.contains(QPoint(100, 50)));
    // The middle of the top edge stays in the mask, so the corners are cut and not the whole first
    // row.
    EXPECT_TRUE(mask.contains(QPoint(100, 0)));
}

TEST(FormRegistry, KeepsWindowsInCreationOrderAndForgetsDestroyedOnes) {
    auto* a = new QWidget();
    auto* b = new QWidget();
    auto* c = new QWidget();
    RegisterForm(a);
    RegisterForm(b);
    RegisterForm(c);
    RegisterForm(a);  // once
    // Registering a window again neither adds a second entry nor moves it to the end.
    EXPECT_EQ(FormRegistry().Forms(), (std::vector<QWidget*>{a, b, c}));
    // A plain delete is enough to leave the list; no call to unregister is needed.
    delete b;
    EXPECT_EQ(FormRegistry().Forms(), (std::vector<QWidget*>{a, c}));
    // The name is set after registration and still found, so it need not be known when the window
    // is registered.
    c->setObjectName("PushListForm");
    EXPECT_EQ(FormRegistry().FindByName("PushListForm"), c);
    delete a;
    delete c;
    EXPECT_EQ(FormRegistry().Count(), 0);
}

// A window that refuses to close.
class TRefusingWindow final : public QWidget {
  protected:
    void closeEvent(QCloseEvent* AEvent) override { AEvent->ignore(); }
};

TEST(FormRegistry, CloseAllFormsSparesTheGivenWindowAndFreesEveryOther) {
    auto* mainBar = new QWidget();
    // QPointer turns null when its window is destroyed, so the checks below never touch freed
    // memory.
    QPointer<QWidget> first = new QWidget();
    QPointer<QWidget> refusing = new TRefusingWindow();
    QPointer<QWidget> selfFreeing = new QWidget();
    selfFreeing->setAttribute(Qt::WA_DeleteOnClose);
    for (QWidget* w : {mainBar, first.data(), refusing.data(), selfFreeing.data()}) {
        RegisterForm(w);
        w->show();
    }
    CloseAllForms(mainBar);
    // Qt frees such a window by a deferred delete, yet the test runs no event loop before this
    // check, so it must be gone when CloseAllForms returns.
    EXPECT_TRUE(selfFreeing.isNull());
    EXPECT_TRUE(refusing.isNull()) << "a window that refuses to close is freed all the same";
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(FormRegistry().Forms(), (std::vector<QWidget*>{mainBar}));
    EXPECT_TRUE(mainBar->isVisible());
    delete mainBar;
}

}  // namespace
