// The settings file as the program finds it at start: read (falling back to the backup, then to the
// defaults), saved, and read again. The second reading must give the values of the first, the
// enciphered passwords included.
#include <filesystem>

#include "FuzzKit.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    std::error_code ec;
    std::filesystem::remove(fuzz::BaseFolder() + ModuleName() + ".backup.json", ec);
    testkit::WriteFile(fuzz::BaseFolder() + ModuleName() + ".settings.json", fuzz::Text(AData, ASize));
    TMySettings first;
    first.SaveToFile();
    TMySettings second;
    fuzz::Require(second.JO() == first.JO(), "the saved settings read back differently");
    fuzz::Require(second.VuzizuUserPwd() == first.VuzizuUserPwd() &&
                      second.VuzizuCertPwd() == first.VuzizuCertPwd() &&
                      second.VuzizuUserId() == first.VuzizuUserId(),
                  "the saved passwords read back differently");
    fuzz::Require(second.LastStockCode() == first.LastStockCode() &&
                      second.StockInfoWidth() == first.StockInfoWidth() &&
                      second.OpenApiType() == first.OpenApiType(),
                  "the saved values read back differently");
    return 0;
}
