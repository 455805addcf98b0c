// What crosses from a page to the program: a post or a web2app call longer than the program takes is
// dropped with a log line, whoever sent it (the page's own shim refuses it before, a page that drives
// the channel itself does not).
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "kit/Kit.h"
#include "webview/WebEngineHost.h"

namespace varnok {
namespace {

TEST(PageBridge, TextsOverTheBoundAreDroppedWithALogLine) {
    TPageBridge bridge;
    std::vector<size_t> posts;
    std::vector<size_t> calls;
    bridge.OnPost = [&](const std::string& AJson, bool) { posts.push_back(AJson.size()); };
    bridge.OnWeb2App = [&](int, const std::string& AParams) { calls.push_back(AParams.size()); };
    testkit::LogCapture log;
    const QString atBound(TPageBridge::kMaxPagePost, QLatin1Char('x'));
    const QString over(TPageBridge::kMaxPagePost + 1, QLatin1Char('x'));
    const QString huge(8 * 1024 * 1024, QLatin1Char('x'));
    for (const QString* text : {&atBound, &over, &huge}) {
        bridge.post(*text, true);
        bridge.web2app(40, *text);
    }
    const auto bound = static_cast<size_t>(TPageBridge::kMaxPagePost);
    EXPECT_EQ(posts, std::vector<size_t>{bound});
    EXPECT_EQ(calls, std::vector<size_t>{bound});
    EXPECT_EQ(log.Count("post refused|"), 2);
    EXPECT_EQ(log.Count("web2app refused|40|"), 2);
}

}  // namespace
}  // namespace varnok
