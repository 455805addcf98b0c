#pragma once
// The records of the data-server login and of a push notice, the device types, and the small
// functions that name broker topics and convert index codes to sector codes.

#include <cstdint>
#include <string>

#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"

namespace varnok {

enum class TDeviceType : uint8_t { dtPC = 0, dtAndroid = 1, dtIOS = 2 };

enum class TLoginResultWSType : uint8_t { lrFail = 0, lrSuccess = 1 };

// lfAlreadExists: the same user is connected elsewhere; the client may log in again with ForceLogin.
enum class TLoginResultWSFailType : uint8_t {
    lfNone = 0,
    lfInvaild = 1,
    lfAlreadExists = 2,
    lfVersionInvalid = 3
};

// "PC", "android" or "ios": names the per-user channel of this device.
std::string DeviceTypeToStr(TDeviceType ADeviceType);

// The data-server login request. Array form:
// [LoginId, LoginPwd, ForceLogin (JSON Boolean), ClientGuid, ClientVer, DeviceType (integer)].
struct TLoginReqWS {
    std::string LoginId;
    std::string LoginPwd;
    bool ForceLogin = false;
    std::string ClientGuid;
    std::string ClientVer;
    int32_t DeviceType = 0;

    static TLoginReqWS Create(const std::string& ALoginId, const std::string& ALoginPwd, bool AForceLogin,
                              const std::string& AClientGuid, const std::string& AClientVer,
                              int32_t ADevieType);

    void Clear() { *this = TLoginReqWS(); }
    // Cleared first; a missing array or fewer than 5 elements leave the record cleared. DeviceType
    // is read only from a sixth element. A conversion error reaches the caller.
    void FromJA(const TJson& ADataJA);
    void ToJA(TJson& ADataJA) const;
    TJson ToJA() const;
    std::string ToJson() const;
};

// The data-server login reply. Array form: [LoginId, LoginPwd, LoginResultType, LoginResultFailType,
// ExtraJson].
struct TLoginRespWS {
    std::string LoginId;
    std::string LoginPwd;
    TLoginResultWSType LoginResultType = TLoginResultWSType::lrFail;
    TLoginResultWSFailType LoginResultFailType = TLoginResultWSFailType::lfNone;
    std::string ExtraJson;

    void Clear() { *this = TLoginRespWS(); }
    // Cleared first; a missing array or fewer than 4 elements leave the record cleared. The two
    // result values are the low byte of their integers; an ordinal outside its type reads as
    // lrFail / lfNone. ExtraJson only from a fifth element. A conversion error reaches the caller.
    void FromJA(const TJson& ADataJA);
    void ToJA(TJson& ADataJA) const;
    TJson ToJA() const;
    std::string ToJson() const;

    bool IsLoginSuccess() const { return LoginResultType == TLoginResultWSType::lrSuccess; }
    // ExtraJson as compact object text when it is JSON-object text; otherwise the empty text. Never raises.
    std::string ExtraJsonText() const;
};

// A push notice. Array form: [Title, DataText]; UserId is not part of it.
struct TPushData {
    std::string UserId;
    std::string Title;
    std::string DataText;

    // A missing array or fewer than 2 elements change nothing; UserId is never touched.
    void FromJA(const TJson& ADataJA);
    void ToJA(TJson& ADataJA) const;
    TJson ToJA() const;
};

// "TPI/" + ACode: the broker topic of an index's data.
std::string TPITopic(const std::string& ACode);
// "ruri/" + AExpId + "/#" (no doubled "/"; an empty id gives "ruri/#"): every keyword-filter channel
// of one expert.
std::string RURITopicFilter(const std::string& AExpId);

// A 4-character index code to its sector code: "0001" -> "01", "1001" -> "001"; anything else -> "".
std::string JisuCodeToUpjongCode(const std::string& ACode);
// The reverse: 2 characters get "00" in front, 3 characters "1"; any other length -> "".
std::string UpjongCodeToJisuCode(const std::string& ACode);

}  // namespace varnok
