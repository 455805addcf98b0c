// A data file of the content server as its bytes arrive, in the ANSI code page (CP949): decoded as
// every text page is, then applied by its type. The first byte picks the type ("PcAD.ini" mostly).
#include <QByteArray>

#include "FuzzKit.h"
#include "datastore/DataItems.h"
#include "foundation/HttpHelpers.h"
#include "sessions/ExtDataCore.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] { ExtDataCore(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    if (ASize == 0) return 0;
    constexpr int kTypes = static_cast<int>(TExtDataType::dtPcAds) + 1;
    // Half the inputs go to "PcAD.ini", the file the program asks for.
    const int pick = AData[0] % (2 * kTypes);
    const auto type =
        static_cast<TExtDataType>(pick < kTypes ? pick : static_cast<int>(TExtDataType::dtPcAds));
    const QByteArray body(reinterpret_cast<const char*>(AData + 1), static_cast<qsizetype>(ASize - 1));
    ExtDataCore().ProcessText(type, DecodeHttpText(body, kEncodingAnsi));
    PcAdItems().Clear(true);
    fuzz::ProcessEvents();
    return 0;
}
