// varnok: the program's entry. Until the shell's windows exist it runs the sessions without windows:
// it logs in with the saved id and password, receives the market data and prints a summary line every
// few seconds; Ctrl+C ends it.
#include <QCoreApplication>

#include "broker/OpenApiCoreFactory.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "messenger/MessengerBrokerSink.h"
#include "sessions/HeadlessSession.h"

int main(int argc, char* argv[]) {
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        {
            varnok::THeadlessOptions options;
            options.InstallMessengerSink = varnok::InstallMessengerMsgSink;
            options.FreeOtherBrokerSessions = varnok::FreeOtherOpenApiCoresAtStartup;
            varnok::THeadlessSession session(options);
            rc = session.Run();
        }
        // The session went first; the process-wide stores and sessions end the newest first, while
        // the log still writes and before the application object goes.
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
