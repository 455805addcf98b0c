/*
 * Enciphers setting texts for storage and reads them back. The text is padded to whole 16-byte
 * blocks, enciphered with AES-256 in CFB mode under a key hashed from a fixed passphrase, prefixed
 * with its IV and written as Base64; deciphering undoes these steps in reverse and checks each
 * one. An empty result stands for empty input as well as for any failure.
 */
#include "foundation/SettingsCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <vector>

namespace varnok {

namespace {

// Texts already stored can be read only while this stays the same.
constexpr char kPassphrase[] = "TrueVolume";
constexpr size_t kBlock = 16;

std::array<unsigned char, SHA256_DIGEST_LENGTH> Key() {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> key{};
    // The terminating zero is left out of the hash.
    SHA256(reinterpret_cast<const unsigned char*>(kPassphrase), sizeof kPassphrase - 1, key.data());
    return key;
}

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// AES-256-CFB128 over whole blocks; the padding is ours, so the library's is switched off.
bool Crypt(bool AEncipher, const unsigned char* AIV, const std::vector<unsigned char>& AIn,
           std::vector<unsigned char>& AOut) {
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    const auto key = Key();
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key.data(), AIV, AEncipher ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One block more than the input as room for the library; the resize below cuts it to the bytes
    // written.
    AOut.assign(AIn.size() + kBlock, 0);
    int len = 0, fin = 0;
    if (EVP_CipherUpdate(ctx.get(), AOut.data(), &len, AIn.data(), static_cast<int>(AIn.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), AOut.data() + len, &fin) != 1) return false;
    AOut.resize(static_cast<size_t>(len + fin));
    return true;
}

std::string ToBase64(const std::vector<unsigned char>& AData) {
    // EVP_EncodeBlock also writes a terminating zero, hence the +1, which the resize drops: 32
    // bytes need 45 characters of room and give 44.
    std::string out(4 * ((AData.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), AData.data(),
                                  static_cast<int>(AData.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Strict standard Base64: whole quads, the alphabet only, "=" only as the last one or two characters.
bool FromBase64(const std::string& AText, std::vector<unsigned char>& AOut) {
    if (AText.empty() || AText.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        if (c == '=') {
            // Together with the check below, this allows "=" only at the end and at most twice.
            if (i + 2 < AText.size()) return false;
            ++pad;
        } else if (!alpha || pad > 0) {
            return false;
        }
    }
    AOut.assign(AText.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(AOut.data(), reinterpret_cast<const unsigned char*>(AText.data()),
                                  static_cast<int>(AText.size()));
    if (n < 0 || static_cast<size_t>(n) < pad) return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QUI=" yields 3 bytes, of which 2 are
    // data.
    AOut.resize(static_cast<size_t>(n) - pad);
    return true;
}

bool IsUtf8(const std::vector<unsigned char>& ABytes) {
    size_t i = 0;
    while (i < ABytes.size()) {
        const unsigned char c = ABytes[i];
        size_t extra;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is refused before its bytes are read.
        if (i + extra >= ABytes.size()) return false;
        // The mask keeps the lead byte's payload: 5 bits for one following byte, 4 for two, 3 for
        // three.
        unsigned cp = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if ((ABytes[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (ABytes[i + k] & 0x3F);
        }
        // Refuses overlong forms (C0 80 gives 0, below 0x80), surrogates and values beyond
        // Unicode.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string EncipherSettingText(const std::string& APlain, const std::string& AIV) {
    if (APlain.empty() || AIV.size() != kBlock) return {};
    std::vector<unsigned char> padded(APlain.begin(), APlain.end());
    // From 1 to 16, never 0, so the last byte always tells the padding's length: 5 bytes of text
    // get 11 bytes of value 11, and 16 bytes get a whole extra block.
    const size_t pad = kBlock - padded.size() % kBlock;
    padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
    std::vector<unsigned char> cipher;
    if (!Crypt(true, reinterpret_cast<const unsigned char*>(AIV.data()), padded, cipher)) return {};
    // The IV travels in front of the cipher text because deciphering needs the same one.
    std::vector<unsigned char> stored(AIV.begin(), AIV.end());
    stored.insert(stored.end(), cipher.begin(), cipher.end());
    return ToBase64(stored);
}

std::string EncipherSettingText(const std::string& APlain) {
    if (APlain.empty()) return {};
    std::string iv(kBlock, '\0');
    // A fresh IV for each call, so the same text is stored differently each time.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(kBlock)) != 1) return {};
    return EncipherSettingText(APlain, iv);
}

std::string DecipherSettingText(const std::string& AStored) {
    if (AStored.empty()) return {};
    std::vector<unsigned char> raw;
    if (!FromBase64(AStored, raw)) return {};
    // The least that can be valid is the IV and one block, since even a one-byte text is padded to
    // 16.
    if (raw.size() < 2 * kBlock || raw.size() % kBlock != 0) return {};
    const std::vector<unsigned char> cipher(raw.begin() + kBlock, raw.end());
    std::vector<unsigned char> plain;
    if (!Crypt(false, raw.data(), cipher, plain) || plain.empty()) return {};
    const unsigned char pad = plain.back();
    if (pad == 0 || pad > kBlock || pad > plain.size()) return {};
    // Every padding byte must hold the length; a different key or damaged data usually fails here
    // or in the UTF-8 check.
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (plain[i] != pad) return {};
    plain.resize(plain.size() - pad);
    if (!IsUtf8(plain)) return {};
    return std::string(plain.begin(), plain.end());
}

}  // namespace varnok
