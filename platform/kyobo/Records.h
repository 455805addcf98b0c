#pragma once
// The control's byte records: fixed-width fields at byte offsets, texts in CP949, numbers as
// zero-padded decimal text with a leading minus. The stand-in writes its TR replies and realtime
// records with these, the field tables being the broker's wire format.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok::platform::kyobo {

// UTF-8 text in CP949 bytes (characters CP949 lacks become "?").
std::string ToCp949(std::string_view AUtf8);
// CP949 bytes as UTF-8 text.
std::string FromCp949(std::string_view ACp949);

// A record of ASize bytes, blank-filled, written field by field.
class TRecordWriter {
  public:
    explicit TRecordWriter(size_t ASize, char AFill = ' ') : FBytes(ASize, AFill) {}

    // Left-aligned, cut at the width without splitting a double-byte character.
    TRecordWriter& Text(size_t AOffset, size_t AWidth, std::string_view AUtf8);
    // Right-aligned, zero-padded; a negative value carries its minus in the first byte.
    TRecordWriter& Int(size_t AOffset, size_t AWidth, int64_t AValue);
    // Right-aligned with ADecimals digits after the point, blank-padded.
    TRecordWriter& Num(size_t AOffset, size_t AWidth, double AValue, int ADecimals = 2);
    // Right-aligned, blank-padded.
    TRecordWriter& IntBlank(size_t AOffset, size_t AWidth, int64_t AValue);

    const std::string& Bytes() const { return FBytes; }

  private:
    void Put(size_t AOffset, size_t AWidth, const std::string& AText, bool ALeft);
    std::string FBytes;
};

}  // namespace varnok::platform::kyobo
