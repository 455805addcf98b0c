#pragma once
// The cipher of the broker passwords kept in the settings file. The stored form is a file contract:
// Base64 (standard alphabet, "=" padding) of a random 16-byte vector followed by the PKCS#7-padded
// UTF-8 text enciphered with AES-256-CFB (128-bit feedback) under SHA-256 of the fixed passphrase.

#include <string>

namespace varnok {

// A fresh vector per call, so the same text gives a different stored value each time.
// The empty text stays empty; any failure gives the empty text.
std::string EncipherSettingText(const std::string& APlain);
// The same with the vector given (16 bytes); for known-answer checks.
std::string EncipherSettingText(const std::string& APlain, const std::string& AIV);
// The empty text stays empty; bad Base64, a short value, wrong padding or text that is not UTF-8
// give the empty text. Never raises.
std::string DecipherSettingText(const std::string& AStored);

}  // namespace varnok
