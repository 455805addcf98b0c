#pragma once

#include <cstdint>

namespace varnok {

// The change vocabulary of every list; travels in the data commands as its ordinal.
enum class TItemChangeType : uint8_t { icAdd = 0, icUpdate = 1, icRemove = 2 };

inline constexpr TItemChangeType icAdd = TItemChangeType::icAdd;
inline constexpr TItemChangeType icUpdate = TItemChangeType::icUpdate;
inline constexpr TItemChangeType icRemove = TItemChangeType::icRemove;

// An ordinal from the wire; false for anything outside the type.
inline bool TryItemChangeType(int64_t AOrdinal, TItemChangeType& AResult) {
    if (AOrdinal < 0 || AOrdinal > 2) return false;
    AResult = static_cast<TItemChangeType>(AOrdinal);
    return true;
}

}  // namespace varnok
