#pragma once
// The list functions of the item store for a record that carries its own Key(), ToJA(TJson&) and
// IsSame(other): most data sets and item lists hand the store these. How an item array becomes a
// record differs between the families (what a too-short array does), so each family builds that one.

#include "foundation/CustomItems.h"

namespace varnok::record_functions {

template <class T>
TCustomItemKey<T> Key() {
    return [](const T& AData) { return AData.Key(); };
}

template <class T>
TCustomItemToJA<T> ToJA() {
    return [](const T& AData, TJson& AJA) { AData.ToJA(AJA); };
}

template <class T>
TCustomItemIsSame<T> IsSame() {
    return [](const T& A, const T& B) { return A.IsSame(B); };
}

}  // namespace varnok::record_functions
