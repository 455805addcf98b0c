// varnok: the program's entry. The session and the windows arrive in later layers; for now the
// program only starts its log and stops.
#include <QCoreApplication>

#include "foundation/MyDebug.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    varnok::MyDebug().DebugOutput("varnok|start", true);
    varnok::ShutdownLog();
    return 0;
}
