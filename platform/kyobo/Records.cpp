/*
 * Converts texts between UTF-8 and CP949 and writes fixed-width fields into a byte record. Text,
 * Int, Num and IntBlank first turn their value into bytes, then pass them to Put, which does the
 * placing. Put replaces bytes one for one, so the record keeps the length it was created with.
 * Fields may be written in any order, and a later write replaces an earlier one at the same
 * offset.
 */
#include "kyobo/Records.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <cstdio>

namespace varnok::platform::kyobo {

std::string ToCp949(std::string_view AUtf8) {
    QStringEncoder encoder("CP949");
    const QString text = QString::fromUtf8(AUtf8.data(), static_cast<qsizetype>(AUtf8.size()));
    if (!encoder.isValid()) return text.toLatin1().toStdString();
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string FromCp949(std::string_view ACp949) {
    QStringDecoder decoder("CP949");
    const QByteArray bytes(ACp949.data(), static_cast<qsizetype>(ACp949.size()));
    if (!decoder.isValid()) return QString::fromLatin1(bytes).toStdString();
    return QString(decoder.decode(bytes)).toStdString();
}

// A field crossing the record's end is narrowed to fit. Left-aligned text that is too long keeps
// its first bytes, right-aligned text its last: "12345" in width 4 becomes "2345".
void TRecordWriter::Put(size_t AOffset, size_t AWidth, const std::string& AText, bool ALeft) {
    if (AOffset >= FBytes.size()) return;
    AWidth = std::min(AWidth, FBytes.size() - AOffset);
    std::string field(AWidth, ' ');
    const size_t n = std::min(AWidth, AText.size());
    if (ALeft)
        field.replace(0, n, AText, 0, n);
    else
        field.replace(AWidth - n, n, AText, AText.size() - n, n);
    FBytes.replace(AOffset, AWidth, field);
}

TRecordWriter& TRecordWriter::Text(size_t AOffset, size_t AWidth, std::string_view AUtf8) {
    std::string bytes = ToCp949(AUtf8);
    if (bytes.size() > AWidth) {
        // A lead byte of CP949 is 0x81 or above; never leave one without its trail byte.
        size_t cut = 0;
        // Two double-byte characters in width 3 stop at cut 2, and Put blanks the third byte.
        while (cut < bytes.size()) {
            const size_t step = static_cast<unsigned char>(bytes[cut]) >= 0x81 ? 2 : 1;
            if (cut + step > AWidth) break;
            cut += step;
        }
        bytes.resize(cut);
    }
    Put(AOffset, AWidth, bytes, true);
    return *this;
}

TRecordWriter& TRecordWriter::Int(size_t AOffset, size_t AWidth, int64_t AValue) {
    const bool negative = AValue < 0;
    // Negating in unsigned arithmetic also holds for the smallest int64_t, whose positive value
    // does not fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
    std::string digits = std::to_string(magnitude);
    // The minus takes one byte: -42 in width 6 is padded to "00042" and written as "-00042".
    const size_t room = negative ? (AWidth > 0 ? AWidth - 1 : 0) : AWidth;
    if (digits.size() < room) digits.insert(0, room - digits.size(), '0');
    Put(AOffset, AWidth, negative ? "-" + digits : digits, false);
    return *this;
}

TRecordWriter& TRecordWriter::Num(size_t AOffset, size_t AWidth, double AValue, int ADecimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", ADecimals, std::isfinite(AValue) ? AValue : 0.0);
    Put(AOffset, AWidth, buf, false);
    return *this;
}

TRecordWriter& TRecordWriter::IntBlank(size_t AOffset, size_t AWidth, int64_t AValue) {
    Put(AOffset, AWidth, std::to_string(AValue), false);
    return *this;
}

}  // namespace varnok::platform::kyobo
