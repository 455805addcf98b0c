// A program that ends while the Vuzizu library is pushing a realtime feed at it: it logs a session in,
// registers a stock's ticks, has the library push far more records than it waits for, and quits its
// main loop in the middle of them; then it ends as the program does (the process context, then the
// log). Exit code 0 once it ended after seeing the feed; the test that starts it times how long it takes.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <string>

#include "broker/CheItems.h"
#include "broker/OpenApiCoreFactory.h"
#include "broker/vuzizu/VuzizuApi.h"
#include "foundation/Core.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/ProcessContext.h"
#include "kit/SanitizerDefaults.h"

namespace {

using varnok::TOpenApiType;

constexpr char kCode[] = "005930";
// Ticks seen before the loop quits, of the many the library has queued.
constexpr int kTicksBeforeQuit = 20;
constexpr int kTicksPushed = 200000;

// One command to the library's test control entry.
void Control(const nlohmann::json& ACommand) {
    const std::string path = varnok::BaseDir() + "Vuzizu/" + varnok::vuzizu::kVuzizuLibFile;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return;
    using TControl = int (*)(const char*, char*, int);
    if (auto control = reinterpret_cast<TControl>(dlsym(handle, "YOA_TestControl"))) {
        std::string out(4096, '\0');
        control(ACommand.dump().c_str(), out.data(), static_cast<int>(out.size()));
    }
    dlclose(handle);
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 2;
    {
        QCoreApplication app(argc, argv);
        {
            int ticks = 0;
            auto core = varnok::OpenApiCoreMan().OpenApiCore(TOpenApiType::oatVuzizu,
                                                             varnok::TOpenApiServerType::stMock);
            if (!core) return 3;
            varnok::TEventSubscription tickEvents =
                varnok::OpenApiEvents().Subscribe<varnok::TOpenApiEvent<varnok::TCheItem>, QCoreApplication>(
                    &app, [&](const varnok::TOpenApiEvent<varnok::TCheItem>& AEvent) {
                        if (AEvent.Data().ItemCode != kCode || ++ticks != kTicksBeforeQuit) return;
                        // The library is still sending the rest: its thread waits for the loop.
                        app.quit();
                    });
            core->RequestLogin(
                varnok::TLoginInfo::Create("vzuser", "vzpw", "", varnok::TOpenApiServerType::stMock, false,
                                           false, false),
                [&](const void*) {
                    core->RegisterRealTimeItem(varnok::TRealTimeItemDataType::rtiChekyeol, kCode, false);
                    Control({{"cmd", "push"},
                             {"feed", "11"},
                             {"count", kTicksPushed},
                             {"data",
                              {{"OutBlock1",
                                {{{"jongcode", kCode}, {"curjuka", 71300}, {"time2", "100001"}}}}}}});
                });
            // A login that never answers ends the run as a failure of its own, not as a hang.
            QTimer::singleShot(60000, &app, [&] { app.exit(4); });
            rc = app.exec();
            if (rc == 0 && ticks < kTicksBeforeQuit) rc = 5;
            tickEvents.Reset();
            core.reset();
        }
        // As the program ends: the sessions and stores go, then the log, then the application object.
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
