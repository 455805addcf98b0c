#pragma once
// Another time zone for a test's own cases: the program must give the same answers whatever the
// machine's zone, while every test program runs in Asia/Seoul otherwise.

#include <cstdlib>
#include <ctime>
#include <string>

namespace varnok::testkit {

// Puts the process in AZone (TZ) while it lives, then back in the previous one.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* AZone) {
        if (const char* prev = std::getenv("TZ")) {
            FHad = true;
            FPrevious = prev;
        }
        setenv("TZ", AZone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (FHad)
            setenv("TZ", FPrevious.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    bool FHad = false;
    std::string FPrevious;
};

}  // namespace varnok::testkit
