// The number entry box: separators while typing with the caret kept among the digits, reading the
// value back, and the up and down steps.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "uikit/NumberBox.h"

using namespace varnok;

namespace {

// Drives the number box through its child line edit, as a user would, and checks the text, the
// caret and the value against each other. Typing goes to the edit, while the step keys go to the
// box itself. Limits, increment and decimals are written straight into the options the box hands
// out, before the value that depends on them is set. The child is looked up by type, and findChild
// gives null when there is none.
QLineEdit* Edit(TSpTBXSpinEdit& ABox) {
    return ABox.findChild<QLineEdit*>();
}

TEST(NumberBox, TypingSevenDigitsShowsTwoSeparatorsWithTheCaretAfterTheLastDigit) {
    TSpTBXSpinEdit box;
    box.show();
    QLineEdit* edit = Edit(box);
    ASSERT_NE(edit, nullptr);
    edit->clear();
    const char* shown[] = {"1", "12", "123", "1,234", "12,345", "123,456", "1,234,567"};
    const char digits[] = "1234567";
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(edit, digits[i]);
        EXPECT_EQ(edit->text().toStdString(), shown[i]);
        EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << shown[i];
    }
    EXPECT_EQ(box.ValueAsInteger(), 1234567);
    EXPECT_EQ(box.SpinOptions().Value, 1234567);
}

TEST(NumberBox, TypingInTheMiddleKeepsTheCaretBehindTheTypedDigit) {
    TSpTBXSpinEdit box;
    box.show();
    box.SetValueAsInteger(12345);
    QLineEdit* edit = Edit(box);
    edit->setCursorPosition(1);  // "1|2,345"
    QTest::keyClick(edit, '9');  // 192,345
    EXPECT_EQ(edit->text(), QStringLiteral("192,345"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    QTest::keyClick(edit, '0');  // 1,902,345: a separator came before the caret
    EXPECT_EQ(edit->text(), QStringLiteral("1,902,345"));
    // The digits 1, 9 and 0 and one comma stand before the caret: 3 + 1 = 4.
    EXPECT_EQ(edit->cursorPosition(), 4);
}

TEST(NumberBox, ReadsAndWritesTheValue) {
    TSpTBXSpinEdit box;
    QLineEdit* edit = Edit(box);
    edit->setText("12,345");
    EXPECT_EQ(box.ValueAsInteger(), 12345);
    EXPECT_EQ(box.GetText(), QStringLiteral("12345"));
    box.SpinOptions().Value = 77;
    edit->setText("");
    // An empty text reads as the stored Value, the 77 set above, while the floating-point reading
    // gives 0.
    EXPECT_EQ(box.ValueAsInteger(), 77);
    EXPECT_EQ(box.ValueAsExtended(), 0);
    box.SetValueAsInteger(0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    box.SetValueAsInteger(-1234567);
    EXPECT_EQ(edit->text(), QStringLiteral("-1,234,567"));
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    box.SpinOptions().Decimals = 2;
    box.SetValueAsExtended(1234.5);
    // The missing decimal is padded with a zero, and reading back ignores the comma.
    EXPECT_EQ(edit->text(), QStringLiteral("1,234.50"));
    EXPECT_DOUBLE_EQ(box.ValueAsExtended(), 1234.5);
}

TEST(NumberBox, UpAndDownStepByTheIncrementWithinTheLimits) {
    TSpTBXSpinEdit box;
    box.show();
    box.SpinOptions().Increment = 1000;
    box.SpinOptions().MinValue = 0;
    box.SpinOptions().MaxValue = 10000;
    box.SetValueAsInteger(9500);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(Edit(box)->text(), QStringLiteral("8,500"));
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Up);
    // From 8,500 the first step gives 9,500; the second would give 10,500 and stops at MaxValue.
    EXPECT_EQ(Edit(box)->text(), QStringLiteral("10,000"));
}

}  // namespace
