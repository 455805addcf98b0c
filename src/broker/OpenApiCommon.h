#pragma once
// The broker and server the latest session request named, with their display names. One per process,
// made on first use.

#include <string>

#include "broker/OpenApiEnums.h"

namespace varnok {

class TOpenApiCommon {
  public:
    static TOpenApiCommon& Instance();

    TOpenApiType OpenApiType() const { return FOpenApiType; }
    void SetOpenApiType(TOpenApiType AValue) { FOpenApiType = AValue; }
    TOpenApiServerType OpenApiServerType() const { return FOpenApiServerType; }
    void SetOpenApiServerType(TOpenApiServerType AValue) { FOpenApiServerType = AValue; }
    // Read by the Kyobo session when it sends an order.
    bool IsDMASupported() const { return FIsDMASupported; }
    void SetIsDMASupported(bool AValue) { FIsDMASupported = AValue; }

    // "", "부지주", "키움", "교보".
    std::string OpenApiTypeName() const { return TOpenApiTypeHelper::ToString(FOpenApiType); }
    // "", "운영서버", "모의투자", "개발서버".
    std::string OpenApiServerTypeName() const {
        return TOpenApiServerTypeHelper::ToString(FOpenApiServerType);
    }

  private:
    TOpenApiType FOpenApiType = TOpenApiType::oatNone;
    TOpenApiServerType FOpenApiServerType = TOpenApiServerType::stNone;
    bool FIsDMASupported = false;
};

}  // namespace varnok
