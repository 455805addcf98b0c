// The program ends when its loop quits while the Vuzizu library's thread is handing it a realtime feed:
// a small program (subprocess/VuzizuQuitChild.cpp) runs a session with the feed flowing, quits its loop
// among the records and ends as the program does, many times over; each run must end within the bound.
#include <QProcess>
#include <QProcessEnvironment>

#include "kit/BrokerStandIns.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

constexpr int kRuns = 25;

TEST(VuzizuProgramEnd, QuittingTheLoopWhileTheFeedIsBeingSentEndsTheProcess) {
    // The library and its exchange in the Vuzizu/ folder of a base folder the runs share.
    VuzizuStandIn standIn;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_BASE_DIR"), QString::fromStdString(standIn.Base.Path()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(VARNOK_VUZIZU_QUIT_CHILD), {});
        ASSERT_TRUE(child.waitForStarted(ScaledMs(20000)));
        const bool ended = child.waitForFinished(ScaledMs(30000));
        if (!ended) {
            child.kill();
            child.waitForFinished(ScaledMs(20000));
        }
        const std::string output = child.readAll().toStdString();
        ASSERT_TRUE(ended) << "the process stayed after its loop had quit\n" << output;
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(child.exitCode(), 0) << output;
    }
}

}  // namespace
}  // namespace varnok::vuzizu
