#include "broker/OpenApiEnums.h"

namespace varnok {

namespace {

const char* const kOpenApiTypeTexts[] = {"", "부지주", "키움", "교보"};
const char* const kOpenApiTypeIdTexts[] = {"system", "vuzizu", "kiwoom", "kyobo"};
const char* const kOpenApiServerTypeTexts[] = {"", "운영서버", "모의투자", "개발서버"};
const char* const kOrderTypeTexts[] = {"", "매도", "매수", "정정", "취소"};
const char* const kOrderContractTypeTexts[] = {"지정가",       "시장가",      "조건부지정가", "최유리지정가",
                                               "최우선지정가", "지정가(IOC)", "시장가(IOC)",  "최유리(IOC)",
                                               "지정가(FOK)",  "시장가(FOK)", "최유리(FOK)",  "장전시간외",
                                               "장후시간외",   "시간외단일가"};
const char* const kMoneyTypeTexts[] = {"현금", "신용"};
const char* const kConnOpenApiStatusTexts[] = {"끊김", "연결"};

}  // namespace

std::string TOpenApiTypeHelper::ToString(TOpenApiType AValue) {
    return EnumText(AValue, kOpenApiTypeTexts);
}

std::string TOpenApiTypeHelper::IdText(TOpenApiType AValue) {
    return EnumText(AValue, kOpenApiTypeIdTexts);
}

std::string TOpenApiServerTypeHelper::ToString(TOpenApiServerType AValue) {
    return EnumText(AValue, kOpenApiServerTypeTexts);
}

std::string TOrderTypeHelper::ToString(openapi::TOrderType AValue) {
    return EnumText(AValue, kOrderTypeTexts);
}

std::string TOrderContractTypeHelper::ToString(TOrderContractType AValue) {
    return EnumText(AValue, kOrderContractTypeTexts);
}

bool TOrderContractTypeHelper::HasPrice(TOrderContractType AValue) {
    switch (AValue) {
        case TOrderContractType::ctLimit:
        case TOrderContractType::ctLimit_Cond:
        case TOrderContractType::ctLimit_BestOrder:
        case TOrderContractType::ctIOC_Limit:
        case TOrderContractType::ctFOK_Limit:
            return true;
        default:
            return false;
    }
}

std::string TMoneyTypeHelper::ToString(TMoneyType AValue) {
    return EnumText(AValue, kMoneyTypeTexts);
}

std::string TConnOpenApiStatusHelper::ToString(TConnOpenApiStatus AValue) {
    return EnumText(AValue, kConnOpenApiStatusTexts);
}

}  // namespace varnok
