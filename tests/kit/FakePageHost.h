#pragma once
// A page host that records what a window sends its page, and lets a test play the page's side; and
// the page hosts of every window made while a TFakePageHosts lives.

#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webview/PageHost.h"
#include "webview/PageHosts.h"

namespace varnok::test {

class TFakePageHost : public IPageHost {
  public:
    explicit TFakePageHost(QWidget* AParent = nullptr) : FWidget(new QWidget(AParent)) {}
    ~TFakePageHost() override {
        if (!FWidget->parent()) delete FWidget;
    }

    QWidget* Widget() override { return FWidget; }
    void Navigate(const std::string& AUrl) override {
        FUrl = AUrl;
        Navigations.push_back(AUrl);
    }
    std::string Url() const override { return FUrl; }
    // A script of several page calls, one a line, is one task of the page (drawn in one paint): Runs
    // keeps the scripts as run, Scripts each call in turn.
    void RunScript(const std::string& AScript) override {
        Runs.push_back(AScript);
        std::vector<std::string> calls;
        for (std::size_t from = 0;;) {
            const std::size_t end = AScript.find('\n', from);
            calls.push_back(AScript.substr(from, end == std::string::npos ? std::string::npos : end - from));
            if (end == std::string::npos) break;
            from = end + 1;
        }
        const bool pageCalls = std::all_of(calls.begin(), calls.end(), [](const std::string& ACall) {
            return ACall.rfind("processApp2Web(", 0) == 0;
        });
        if (!pageCalls) calls = {AScript};
        Scripts.insert(Scripts.end(), calls.begin(), calls.end());
    }
    void ExecFunction(int ACmd, const std::string& AParams) override { Executed.emplace_back(ACmd, AParams); }

    // The page's side.
    void Load(bool AOk = true) {
        if (OnLoaded) OnLoaded(AOk);
    }
    void Post(const std::string& AJson, bool AAsString = false) {
        if (OnWebMessage) OnWebMessage(AJson, AAsString);
    }

    std::vector<std::string> Runs;
    std::vector<std::string> Scripts;
    std::vector<std::string> Navigations;
    std::vector<std::pair<int, std::string>> Executed;

  private:
    QWidget* FWidget;
    std::string FUrl;
};

// While it lives, every window's page host is a fake one, kept in Hosts in the order made.
struct TFakePageHosts {
    TFakePageHosts() {
        SetPageHostFactory([this](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            auto host = std::make_unique<TFakePageHost>(AParent);
            Hosts.push_back(host.get());
            return host;
        });
    }
    ~TFakePageHosts() { SetPageHostFactory(nullptr); }
    TFakePageHosts(const TFakePageHosts&) = delete;
    TFakePageHosts& operator=(const TFakePageHosts&) = delete;

    std::vector<TFakePageHost*> Hosts;
};

}  // namespace varnok::test
