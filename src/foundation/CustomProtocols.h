#pragma once
// The records of the account login and the user level, shared by the account-server session, the
// login window, the messenger and the main bar.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/OpenApiTypes.h"

namespace varnok {

enum class TLoginResult : uint8_t {
    lrNone = 0,
    lrSuccess = 1,
    lrAlreadyExists = 2,
    lrFail = 3,
    lrInvalidUserid = 4,
    lrInvalidUserPw = 5,
    lrNotApprove = 6
};

enum class TUserLevel : uint8_t { ulNone = 0, ulExpert = 1, ulAdmin = 2, ulMaster = 3 };

// The server counts levels by its own ids: expert 2, admin 3, master 7.
struct TUserLevelHelper {
    static int32_t ToUserLevelId(TUserLevel ALevel);
    static TUserLevel FromUserLevelId(int32_t AValue);
    static bool IsAdmin(TUserLevel ALevel) { return ALevel == TUserLevel::ulAdmin; }
    static bool IsMaster(TUserLevel ALevel) { return ALevel == TUserLevel::ulMaster; }
    static bool IsAdminOrMaster(TUserLevel ALevel) { return IsAdmin(ALevel) || IsMaster(ALevel); }
};

struct TLoginReq {
    std::string UserId;
    std::string UserPwd;
    bool ForceLogin = false;
    TOpenApiType OpenApiType = TOpenApiType::oatNone;

    static TLoginReq Create(const std::string& AUserId, const std::string& AUserPwd, bool AForceLogin,
                            TOpenApiType AOpenApiType);
};

struct TLoginResp {
    TLoginReq LoginRequest;
    TLoginResult LoginResult = TLoginResult::lrNone;
    std::string HtsId;
    TOpenApiType OpenApiType = TOpenApiType::oatNone;
    std::string UserId;
    int32_t UserLevelId = 0;
    TUserLevel UserLevel = TUserLevel::ulNone;
    std::string CpId;
    std::string CpName;
    int32_t LoginResultExt = 0;
    std::string ExpId;

    bool IsLoginSuccess() const { return LoginResult == TLoginResult::lrSuccess; }
    bool IsAlreadyExists() const { return LoginResult == TLoginResult::lrAlreadyExists; }
    bool ExistsExpId() const { return !ExpId.empty(); }
    // ExpId split at ","; an empty ExpId gives no ids.
    std::vector<std::string> ExpIdArray() const;
};

}  // namespace varnok
