#pragma once
// The broker a trading session talks to. Its ordinal is what the settings file stores.

namespace varnok {

enum class TOpenApiType : int { oatNone = 0, oatVuzizu = 1, oatKiwoom = 2, oatKyobo = 3 };

constexpr int kOpenApiTypeLast = static_cast<int>(TOpenApiType::oatKyobo);

}  // namespace varnok
