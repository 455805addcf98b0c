#pragma once
// Collects the log lines written while it lives, each as "<tag>><line>".

#include <string>
#include <vector>

#include "foundation/MyDebug.h"

namespace varnok::testkit {

struct LogCapture {
    std::vector<std::string> Lines;
    LogCapture() {
        MyDebug().OnLog = [this](const void*, int, const std::string& m, const std::string& t) {
            Lines.push_back(t + ">" + m);
        };
    }
    ~LogCapture() { MyDebug().OnLog = nullptr; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // How many lines begin with APrefix.
    int Count(const std::string& APrefix) const {
        int n = 0;
        for (const auto& l : Lines) n += l.rfind(APrefix, 0) == 0 ? 1 : 0;
        return n;
    }
    bool Has(const std::string& APrefix) const { return Count(APrefix) > 0; }
};

}  // namespace varnok::testkit
