#pragma once
// What a window's test starts from: a fresh base folder, a fake clock (2024-03-05 10:00), fake message
// boxes, the fake session face recording the requests, and fake page hosts (Hosts, in the order the
// windows made them).

#include <gtest/gtest.h>

#include <vector>

#include "kit/FakePageHost.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"

namespace varnok::testkit {

class WindowFixture : public ::testing::Test {
  protected:
    // The requests the windows sent since the last call.
    std::vector<std::string> TakeRequests() {
        auto sent = Session.Requests;
        Session.Requests.clear();
        return sent;
    }

    TempBaseDir Base;
    FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    FakeDialogs Dialogs;
    FakeScreenSession& Session = UseFakeScreenSession();
    test::TFakePageHosts PageHosts;
    std::vector<test::TFakePageHost*>& Hosts = PageHosts.Hosts;
};

}  // namespace varnok::testkit
