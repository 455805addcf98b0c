/*
 * Carries the login and push records between their fields and JSON arrays in which the position
 * alone tells what an element is. FromJA and ToJA of a record therefore have to keep the same
 * order, and a new element belongs at the end, where the length checks let shorter arrays still be
 * read. ToJson goes through ToJA and writes compact text. The remaining functions build topic
 * names and convert index and sector codes from their arguments alone.
 */
#include "foundation/LoginTypes.h"

namespace varnok {

namespace {

std::string TrimmedCopy(const std::string& AText) {
    // Only blank, tab, carriage return and line feed are taken off; other control characters stay.
    const auto first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

}  // namespace

std::string DeviceTypeToStr(TDeviceType ADeviceType) {
    switch (ADeviceType) {
        case TDeviceType::dtPC:
            return "PC";
        case TDeviceType::dtAndroid:
            return "android";
        case TDeviceType::dtIOS:
            return "ios";
    }
    // Reached by a value cast from an integer that matches no enumerator; the name is then empty.
    return {};
}

// ---- TLoginReqWS ----

TLoginReqWS TLoginReqWS::Create(const std::string& ALoginId, const std::string& ALoginPwd, bool AForceLogin,
                                const std::string& AClientGuid, const std::string& AClientVer,
                                int32_t ADevieType) {
    TLoginReqWS r;
    r.LoginId = ALoginId;
    r.LoginPwd = ALoginPwd;
    r.ForceLogin = AForceLogin;
    r.ClientGuid = AClientGuid;
    r.ClientVer = AClientVer;
    // Stored as given, without a check against TDeviceType.
    r.DeviceType = ADevieType;
    return r;
}

void TLoginReqWS::FromJA(const TJson& ADataJA) {
    // Clearing before the length test keeps an earlier login's values out of a record whose array
    // is too short. A conversion that raises midway leaves the fields before it filled.
    Clear();
    const size_t n = JA::Count(ADataJA);
    if (n < 5) return;
    LoginId = JA::S(ADataJA, 0);
    LoginPwd = JA::S(ADataJA, 1);
    ForceLogin = JA::B(ADataJA, 2);
    ClientGuid = JA::S(ADataJA, 3);
    ClientVer = JA::S(ADataJA, 4);
    if (n >= 6) DeviceType = JA::I(ADataJA, 5);
}

void TLoginReqWS::ToJA(TJson& ADataJA) const {
    // Appends to what ADataJA already holds. A null value becomes an array on the first push_back;
    // any other kind raises in nlohmann.
    ADataJA.push_back(LoginId);
    ADataJA.push_back(LoginPwd);
    ADataJA.push_back(ForceLogin);
    ADataJA.push_back(ClientGuid);
    ADataJA.push_back(ClientVer);
    ADataJA.push_back(DeviceType);
}

TJson TLoginReqWS::ToJA() const {
    TJson ja = TJson::array();
    ToJA(ja);
    return ja;
}

std::string TLoginReqWS::ToJson() const {
    return JsonToText(ToJA());
}

// ---- TLoginRespWS ----

void TLoginRespWS::FromJA(const TJson& ADataJA) {
    Clear();
    const size_t n = JA::Count(ADataJA);
    if (n < 4) return;
    LoginId = JA::S(ADataJA, 0);
    LoginPwd = JA::S(ADataJA, 1);
    // The mask applies before the range test: 258 becomes 2 and so reads as lrFail, and -1 becomes
    // 255, outside both types.
    const uint8_t resultType = static_cast<uint8_t>(JA::I(ADataJA, 2) & 0xFF);
    const uint8_t failType = static_cast<uint8_t>(JA::I(ADataJA, 3) & 0xFF);
    // An ordinal outside the type would be a value no code path knows; read it as "none".
    LoginResultType =
        resultType <= 1 ? static_cast<TLoginResultWSType>(resultType) : TLoginResultWSType::lrFail;
    // The bound 3 is the last ordinal of TLoginResultWSFailType and has to grow with it, or a new
    // reason would read as lfNone.
    LoginResultFailType =
        failType <= 3 ? static_cast<TLoginResultWSFailType>(failType) : TLoginResultWSFailType::lfNone;
    if (n >= 5) ExtraJson = JA::S(ADataJA, 4);
}

void TLoginRespWS::ToJA(TJson& ADataJA) const {
    ADataJA.push_back(LoginId);
    ADataJA.push_back(LoginPwd);
    ADataJA.push_back(static_cast<int>(LoginResultType));
    ADataJA.push_back(static_cast<int>(LoginResultFailType));
    ADataJA.push_back(ExtraJson);
}

TJson TLoginRespWS::ToJA() const {
    TJson ja = TJson::array();
    ToJA(ja);
    return ja;
}

std::string TLoginRespWS::ToJson() const {
    return JsonToText(ToJA());
}

std::string TLoginRespWS::ExtraJsonText() const {
    try {
        const std::string t = TrimmedCopy(ExtraJson);
        // A cheap test of the ends before parsing. Text such as {"a":1] gets past it, and
        // TryParseJson then discards it.
        if (t.empty() || t.front() != '{' || (t.back() != '}' && t.back() != ']')) return {};
        const TJson jo = TryParseJson(t);
        if (jo.is_discarded() || !jo.is_object()) return {};
        return JsonToText(jo);
    } catch (...) {
        // Whatever raises on the way, writing the text included, ends as the empty text, so
        // callers need no handler.
        return {};
    }
}

// ---- TPushData ----

void TPushData::FromJA(const TJson& ADataJA) {
    // There is no Clear here, unlike the login records: a short array keeps the previous Title and
    // DataText.
    if (JA::Count(ADataJA) < 2) return;
    Title = JA::S(ADataJA, 0);
    DataText = JA::S(ADataJA, 1);
}

void TPushData::ToJA(TJson& ADataJA) const {
    ADataJA.push_back(Title);
    ADataJA.push_back(DataText);
}

TJson TPushData::ToJA() const {
    TJson ja = TJson::array();
    ToJA(ja);
    return ja;
}

// ---- topics and codes ----

std::string TPITopic(const std::string& ACode) {
    return "TPI/" + ACode;
}

std::string RURITopicFilter(const std::string& AExpId) {
    std::string s = "ruri/" + AExpId;
    // back() is valid even for an empty id, since s holds at least "ruri/". An id of "a/" gives
    // "ruri/a/#", the same as "a".
    if (s.back() != '/') s += '/';
    return s + "#";
}

std::string JisuCodeToUpjongCode(const std::string& ACode) {
    if (ACode.size() != 4) return {};
    // Only the first character picks the rule and the second is not looked at, so "0123" and
    // "0023" both give "23".
    if (ACode[0] == '0') return ACode.substr(2);
    if (ACode[0] == '1') return ACode.substr(1);
    return {};
}

std::string UpjongCodeToJisuCode(const std::string& ACode) {
    // The length alone picks the prefix, undoing the cut made above: "01" gives "0001" and "001"
    // gives "1001". The characters are not checked to be digits.
    if (ACode.size() == 2) return "00" + ACode;
    if (ACode.size() == 3) return "1" + ACode;
    return {};
}

}  // namespace varnok
