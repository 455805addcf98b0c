#pragma once
// Reading the brokers' fixed-width CP949 records in tests, independently of the code under test: a
// field by byte offset and width, decoded and trimmed.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <string>

namespace varnok::testkit {

inline std::string Cp949Field(const std::string& ARecord, size_t AOffset, size_t AWidth) {
    if (AOffset >= ARecord.size()) return {};
    const std::string bytes = ARecord.substr(AOffset, AWidth);
    QStringDecoder decoder("CP949");
    return QString(decoder.decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        .trimmed()
        .toStdString();
}

}  // namespace varnok::testkit
