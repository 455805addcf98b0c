#pragma once

#include <cstdint>

namespace varnok {

// The broker a session trades through; kept as its ordinal in the settings file.
enum class TOpenApiType : uint8_t { oatNone = 0, oatVuzizu = 1, oatKiwoom = 2, oatKyobo = 3 };

}  // namespace varnok
