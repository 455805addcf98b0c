#pragma once
// The logged-in user as the account server describes it, filled from its user-information reply.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/CustomProtocols.h"
#include "foundation/JsonRW.h"

namespace varnok {

struct TUserInfoData {
    std::string UserName;                       // "um"
    std::string UserId;                         // "ui"
    std::string UserPwd;                        // "up"
    std::string UserMobile;                     // "tp"
    std::string UserEmail;                      // "ma"
    TDateTime RegDate = 0;                      // "jd", the day the user joined
    std::string UserMemo;                       // the reply has no memo of its own; see FromJO
    TUserLevel UserLevel = TUserLevel::ulNone;  // "ul", the server's level id
    int64_t Point = 0;                          // "POINT", read as a 32-bit integer
    std::string MgrId;                          // "MGR_ID"
    std::string MgrName;                        // "MGR_NM"
    std::string ExpId;                          // "EXP_ID", ids of the followed experts separated by ","
    std::string ExpName;                        // "EXP_NM"
    std::string RefCd;                          // not in the reply
    std::string MyRefCd;                        // "MY_REF_CD"

    void Clear() { *this = TUserInfoData(); }

    // Fills the fields from a user-information object; anything but an object does nothing. A missing
    // key gives the empty text or 0. A value that does not convert raises EJsonConversion; the fields
    // read before it keep their new values.
    void FromJO(const TJson& AJO);

    bool ExistsExpId() const { return !ExpId.empty(); }
    // Whether AExpId is one of the ids of ExpId (whole ids, so "2" is not in "12,34").
    bool ExistsExpId(const std::string& AExpId) const;
    // ExpId split at ","; empty pieces are no ids.
    std::vector<std::string> ExpIdArray() const;
    // The first id of ExpIdArray (empty without one): the partner that the windows of "the user's own
    // partner" show when the user follows several.
    std::string FirstExpId() const;
    // The ids of ExpIdArray that the expert list knows, ordered by the experts' names without regard to
    // letter case; unknown ids are dropped.
    std::vector<std::string> ExpIdArraySortedByExpName() const;
};

// Looks an expert up in the expert list: its name, or nothing when the list does not hold the id.
using TExpertNameLookup = std::function<std::optional<std::string>(const std::string& AExpId)>;
// The expert list lives in a higher layer, which installs its lookup here (an empty function removes
// it; without a lookup no expert is known).
void SetExpertNameLookup(TExpertNameLookup ALookup);

class TExtraDataCore {
  public:
    TUserInfoData& UserInfoData() { return FUserInfoData; }
    const TUserInfoData& UserInfoData() const { return FUserInfoData; }

  private:
    TUserInfoData FUserInfoData;
};

// The process-wide user data, created on the first call; main thread only.
TExtraDataCore& ExtraDataCore();

}  // namespace varnok
