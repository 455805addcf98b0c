// A context that ends while its sessions are connected and messages wait in their queues: nothing
// queued reaches a freed object afterwards (the sanitizers report any that would).
#include <gtest/gtest.h>

#include <QThread>
#include <string>

#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/Mosquitto.h"
#include "sessions/DataDispatch.h"
#include "sessions/MQTTClient.h"
#include "sessions/MessengerMQTTClient.h"

using namespace varnok;

TEST(ContextTeardownTest, ConnectedSessionsWithQueuedMessagesEndCleanly) {
    testkit::Mosquitto broker;
    ASSERT_TRUE(broker.Start()) << broker.Output();
    testkit::TempBaseDir base;
    int published = 0;
    {
        TContextScope scope;
        TMQTTClient& mq = MQTTClient();
        mq.SetServer(broker.HostPort());
        // Its own publishes come back to it: it logs in with the servers' account, which may write them.
        mq.SetUserName(testkit::Mosquitto::kFeedUserName);
        mq.SetPassword(testkit::Mosquitto::kFeedPassword);
        mq.SetActive(true);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return mq.IsConnected(); }));
        DataDispatch();
        // Each publish comes back on a topic the link holds: the broker's thread queues it for the
        // main loop, which does not run again before the context ends.
        for (int i = 0; i < 200; ++i, ++published)
            mq.Publish("CS", "[3,\"teardown\",196,[" + std::to_string(i) + "]]");
        QThread::msleep(static_cast<unsigned long>(testkit::ScaledMs(100)));
        EXPECT_GT(scope.Context().Count(), 0u);
    }
    // What was queued for the ended links runs now, or is dropped.
    testkit::RunEventsFor(300);
    EXPECT_EQ(published, 200);

    // A new context builds the links afresh.
    TContextScope next;
    EXPECT_FALSE(MQTTClient().IsConnected());
}
