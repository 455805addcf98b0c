// The stock chart window's two files as found on disk: the recently charted stocks and the chart page's
// settings. Any bytes give at most twenty trimmed, non-empty codes that write and read back as
// themselves, and settings that are either nothing or an array that writes and reads back as itself.
#include <filesystem>

#include "FuzzKit.h"
#include "charts/RecentStocks.h"
#include "kit/Kit.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    const std::string history = fuzz::BaseFolder() + "data/stock_history.data";
    testkit::WriteFile(history, text);
    std::vector<std::string> codes = recentstocks::Load(history);
    fuzz::Require(codes.size() <= recentstocks::kMaxCount, "at most twenty codes");
    for (const std::string& code : codes)
        fuzz::Require(!code.empty() && code.find('\n') == std::string::npos &&
                          static_cast<unsigned char>(code.front()) > ' ' &&
                          static_cast<unsigned char>(code.back()) > ' ',
                      "a code is one trimmed line");
    fuzz::Require(recentstocks::Save(history, codes), "the list is written");
    fuzz::Require(recentstocks::Load(history) == codes, "the list reads back as itself");
    if (!codes.empty()) {
        recentstocks::Add(codes, codes.back());
        fuzz::Require(codes.size() <= recentstocks::kMaxCount, "adding keeps at most twenty");
    }

    const std::string ui = fuzz::BaseFolder() + "data/ChartUiSettings.json";
    testkit::WriteFile(ui, text);
    const auto settings = chartui::Load(ui);
    if (settings) {
        fuzz::Require(settings->is_array(), "settings are an array");
        fuzz::Require(chartui::Save(ui, *settings), "the array is written");
        fuzz::Require(chartui::Load(ui) == settings, "the settings read back as themselves");
    } else {
        fuzz::Require(!chartui::Save(ui, TJson::object()), "an object is never written");
        fuzz::Require(testkit::ReadFile(ui) == text, "a refused value leaves the file");
    }
    return 0;
}
