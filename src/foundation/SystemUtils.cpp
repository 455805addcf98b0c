/*
 * Walks the local interface table and stops at the first address usable beyond this machine's own
 * link; a failure while reading counts as no connection.
 */
#include "foundation/SystemUtils.h"

#include <QNetworkInterface>

namespace varnok {

bool TSystemUtils::IsInternetConnected() {
    try {
        for (const QNetworkInterface& itf : QNetworkInterface::allInterfaces()) {
            const auto flags = itf.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
                flags.testFlag(QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry& entry : itf.addressEntries()) {
                const QHostAddress ip = entry.ip();
                // One address is enough; a self-assigned one such as 169.254.x.x does not count.
                if (!ip.isNull() && !ip.isLoopback() && !ip.isLinkLocal()) return true;
            }
        }
    } catch (...) {
    }
    return false;
}

}  // namespace varnok
