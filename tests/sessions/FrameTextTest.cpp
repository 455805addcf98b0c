// The text of a received WebSocket frame, in UTF-8 for the readers.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "sessions/FrameText.h"

using namespace varnok;

// A received text frame comes out in UTF-8 as QString::toUtf8 gives it, whatever it holds and wherever
// the pieces of its conversion end: a character beyond the basic plane across a piece's end, Korean
// text, and the empty text. A lone surrogate (which no frame decoded from UTF-8 holds) becomes the
// replacement character, so that the text stays well-formed UTF-8.
TEST(FrameText, AReceivedTextIsTheFramesUtf8) {
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    struct Case {
        QString Text;
        QString Expected;  // the text as it should read; the text itself where it is well formed
    };
    std::vector<Case> cases = {
        {QString(), {}}, {QString("[1,2,3]"), {}}, {QString::fromUtf8("{\"t\":\"삼성전자 한글\"}"), {}}};
    for (const qsizetype at : {16383, 16384, 16385, 32767}) {
        QString text(40000, QChar('a'));
        text[at - 1] = high;
        text[at] = low;
        cases.push_back({text, {}});
    }
    QString lone(20000, QChar(0xAC00));  // 가
    lone[16383] = high;                  // a high surrogate with no low one after it, at a piece's end
    lone[100] = low;                     // a low surrogate alone
    QString loneRead = lone;
    loneRead[16383] = QChar::ReplacementCharacter;
    loneRead[100] = QChar::ReplacementCharacter;
    cases.push_back({lone, loneRead});
    cases.push_back({QString("end") + high, QString("end") + QChar(QChar::ReplacementCharacter)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.size());
        const QByteArray expected = (c.Expected.isNull() ? c.Text : c.Expected).toUtf8();
        const std::string read = ReceivedText(c.Text);
        EXPECT_TRUE(read == std::string(expected.constData(), static_cast<size_t>(expected.size())))
            << read.size() << " bytes against " << expected.size();
    }
}
