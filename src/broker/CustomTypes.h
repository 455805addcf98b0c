#pragma once
// The figures of the logged-in user that the core keeps up to date, and a request for the user's
// daily profit/loss rates.

#include <cstdint>
#include <string>

#include "foundation/Core.h"

namespace varnok {

struct TUserValues {
    std::string FullUserId;
    std::string AcctNo;  // the default account
    int64_t DpoD2 = 0;   // deposit on settlement day D+2
    int64_t TotalAssetAmt = 0;
};

struct TUserPLRateReq {
    std::string FullUserId;
    TDateTime BeginDate = 0;
    TDateTime EndDate = 0;

    static TUserPLRateReq Create(std::string AFullUserId, TDateTime ABeginDate, TDateTime AEndDate) {
        return {std::move(AFullUserId), ABeginDate, AEndDate};
    }
};

}  // namespace varnok
