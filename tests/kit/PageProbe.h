#pragma once
// A probe that reads page values back through the page's own post while the window keeps its own
// message handler: for the tests of windows on the real browser engine and the content server's pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "kit/Kit.h"
#include "webview/PageHost.h"

namespace varnok::testkit {

// The value of the page expression AExpression, read back through the page's own post among ASeen (the
// messages a handler in front of the host's records); AProbes numbers the asks, so that no answer is
// taken for another's.
inline TJson AskPage(IPageHost* AHost, const std::vector<std::string>& ASeen, int& AProbes,
                     const std::string& AExpression) {
    const std::string tag = "probe" + std::to_string(++AProbes);
    AHost->RunScript("window.chrome.webview.postMessage({\"" + tag + "\": " + AExpression + "})");
    TJson answer;
    const bool got = ProcessEventsUntil(
        [&] {
            for (const auto& text : ASeen) {
                const TJson jo = TryParseJson(text);
                if (jo.is_object() && jo.contains(tag)) {
                    answer = jo[tag];
                    return true;
                }
            }
            return false;
        },
        15000);
    EXPECT_TRUE(got) << AExpression;
    return answer;
}

// Records what a page posts and asks the page for values.
class PageProbe {
  public:
    // Puts the probe in front of the host's current message handler, which still gets every message.
    void Attach(IPageHost* AHost) {
        FHost = AHost;
        auto handler = AHost->OnWebMessage;
        AHost->OnWebMessage = [this, handler](const std::string& AJson, bool AAsString) {
            Seen.push_back(AJson);
            if (handler) handler(AJson, AAsString);
        };
    }
    // The value of the page expression AExpression, read back through the page's own post.
    TJson Ask(const std::string& AExpression) { return AskPage(FHost, Seen, FProbes, AExpression); }

    std::vector<std::string> Seen;

  private:
    IPageHost* FHost = nullptr;
    int FProbes = 0;
};

}  // namespace varnok::testkit
