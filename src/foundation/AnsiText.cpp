#include "foundation/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "foundation/HttpHelpers.h"

namespace varnok {

namespace {

bool IsAscii(std::string_view AText) {
    return std::all_of(AText.begin(), AText.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string AnsiToUtf8(std::string_view ABytes) {
    if (IsAscii(ABytes)) return std::string(ABytes);
    // Opening the code page costs far more than a short field; each thread keeps one decoder.
    thread_local QStringDecoder decoder(kEncodingAnsi);
    decoder.resetState();
    if (!decoder.isValid()) return QString::fromLatin1(ABytes.data(), qsizetype(ABytes.size())).toStdString();
    const QString text = decoder.decode(QByteArrayView(ABytes.data(), qsizetype(ABytes.size())));
    // The decoder marks what it could not read itself; no lone surrogate comes out of it, so the
    // conversion to UTF-8 is always valid.
    return text.toStdString();
}

std::string Utf8ToAnsi(std::string_view AText) {
    if (IsAscii(AText)) return std::string(AText);
    thread_local QStringEncoder encoder(kEncodingAnsi);
    encoder.resetState();
    const QString text = QString::fromUtf8(AText.data(), qsizetype(AText.size()));
    if (!encoder.isValid()) return text.toLatin1().toStdString();
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

}  // namespace varnok
