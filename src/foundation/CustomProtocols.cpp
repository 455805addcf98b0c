/*
 * Translates user levels to and from the server's ids, builds a login request and splits the
 * comma-separated ids of a login response. The two level switches mirror each other and have to be
 * changed together; what they do not list becomes 0 or ulNone.
 */
#include "foundation/CustomProtocols.h"

namespace varnok {

int32_t TUserLevelHelper::ToUserLevelId(TUserLevel ALevel) {
    switch (ALevel) {
        case TUserLevel::ulExpert:
            return 2;
        case TUserLevel::ulAdmin:
            return 3;
        case TUserLevel::ulMaster:
            return 7;
        default:
            return 0;
    }
}

TUserLevel TUserLevelHelper::FromUserLevelId(int32_t AValue) {
    switch (AValue) {
        case 2:
            return TUserLevel::ulExpert;
        case 3:
            return TUserLevel::ulAdmin;
        case 7:
            return TUserLevel::ulMaster;
        default:
            return TUserLevel::ulNone;
    }
}

TLoginReq TLoginReq::Create(const std::string& AUserId, const std::string& AUserPwd, bool AForceLogin,
                            TOpenApiType AOpenApiType) {
    TLoginReq r;
    r.UserId = AUserId;
    r.UserPwd = AUserPwd;
    r.ForceLogin = AForceLogin;
    r.OpenApiType = AOpenApiType;
    return r;
}

std::vector<std::string> TLoginResp::ExpIdArray() const {
    std::vector<std::string> ids;
    if (ExpId.empty()) return ids;
    size_t start = 0;
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and a trailing comma adds an empty last
    // id.
    while (true) {
        const size_t comma = ExpId.find(',', start);
        ids.push_back(ExpId.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

}  // namespace varnok
