// What the treemap page posts back, and the names the program hands it. Any bytes give either no
// message or a kind with an object; and any text handed to loadData reaches the page as one string
// literal that reads back as the text itself (bytes that are no UTF-8 as replacement characters),
// however many quotes, backslashes or line ends it holds.
#include "FuzzKit.h"
#include "charts/TreeMapChart.h"
#include "foundation/JsonRW.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    const auto message = TTreeMapChartForm::ParsePageMessage(text);
    if (message) fuzz::Require(message->D.is_object(), "the message's object is an object");

    const std::string script = TTreeMapChartForm::LoadDataScript(text, "{\"ct\":0}");
    const std::string head = "loadData(", tail = ");";
    fuzz::Require(script.compare(0, head.size(), head) == 0 && script.size() >= head.size() + tail.size() &&
                      script.compare(script.size() - tail.size(), tail.size(), tail) == 0,
                  "one loadData call");
    const TJson args =
        TryParseJson("[" + script.substr(head.size(), script.size() - head.size() - tail.size()) + "]");
    fuzz::Require(args.is_array() && args.size() == 2 && args[0].is_string() && args[1] == "{\"ct\":0}",
                  "two string literals");
    bool utf8 = true;
    try {
        (void)TJson(text).dump();
    } catch (const std::exception&) {
        utf8 = false;
    }
    if (utf8) fuzz::Require(args[0].get<std::string>() == text, "the text arrives as itself");
    return 0;
}
