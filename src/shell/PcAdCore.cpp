/*
 * Keeps the table of advertisement images up to date and answers look-ups. The timer, the list's
 * messages and outside callers all go through Execute, which lets one Refresh run at a time;
 * Refresh merges the list into the table and then announces it. The look-ups by id read the list
 * itself, not the table.
 */
#include "shell/PcAdCore.h"

#include <QString>

#include "datastore/DataItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"

namespace varnok {

namespace {
std::string Trimmed(const std::string& AText) {
    return QString::fromStdString(AText).trimmed().toStdString();
}
}  // namespace

TPcAdCore::TPcAdCore() {
    FTimer.setInterval(kRefreshIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer,
                     [this] { RunLogged("TPcAdCore.Timer", [this] { Execute(); }); });
    // These subscriptions do not depend on Start: a loaded or changed list refreshes the table
    // even while the timer is stopped.
    const int dataId = PcAdItems().DataId();
    FSubscriptions.push_back(
        SubscribeItemChange(dataId, [this](const void*, const TMsgCustomItemChange& AMsg) {
            // A removal leaves the table as it is.
            if (AMsg.ChangeType == icAdd || AMsg.ChangeType == icUpdate)
                RunLogged("TPcAdCore.ItemChange", [this] { Execute(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgCustomItemsLoaded>(dataId, [this](const void*, const TMsgCustomItemsLoaded&) {
            RunLogged("TPcAdCore.ItemsLoaded", [this] { Execute(); });
        }));
}

TPcAdCore::~TPcAdCore() {
    FSubscriptions.clear();
    FTimer.stop();
}

void TPcAdCore::Execute() {
    if (FRefreshing) {
        FRefreshAgain = true;
        return;
    }
    FRefreshing = true;
    try {
        do {
            // Cleared before the refresh, so requests made during it are noticed. If receivers
            // call Execute three times during one announcement, one further refresh follows, not
            // three.
            FRefreshAgain = false;
            Refresh();
        } while (FRefreshAgain);
    } catch (...) {
        // Without this reset, every later Execute would only set FRefreshAgain and return.
        FRefreshing = false;
        throw;
    }
    FRefreshing = false;
}

void TPcAdCore::Refresh() {
    for (const TPcAdData& ad : PcAdItems().Records()) {
        const std::string image = Trimmed(ad.ImageURL);
        // Entries are added or overwritten, never erased: an advertisement whose address becomes
        // blank keeps its earlier one in the table.
        if (!image.empty()) FDic[ad.Id] = image;
    }
    ++FRefreshCount;
    auto& manager = TMessageManager::DefaultManager();
    manager.SendMessage(this, TMsgPcAdImagesLoaded());
}

void TPcAdCore::Start() {
    if (FActive) return;
    FActive = true;
    FTimer.start();
    // The timer first fires a full interval after its start, so the first refresh is made here.
    Execute();
}

void TPcAdCore::Stop() {
    if (!FActive) return;
    FActive = false;
    FTimer.stop();
}

void TPcAdCore::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

// Returns the address as the list holds it, untrimmed. An id not in the list gives an empty
// string, even when the table still has an image for it.
std::string TPcAdCore::GetImgURL(const std::string& AId) const {
    TPcAdData data;
    return PcAdItems().TryGetRecord(AId, data) ? data.ImageURL : std::string();
}

std::string TPcAdCore::GetLink(const std::string& AId) const {
    TPcAdData data;
    return PcAdItems().TryGetRecord(AId, data) ? data.Link : std::string();
}

void TPcAdCore::OpenAdUrl(const std::string& AId) const {
    const std::string link = GetLink(AId);
    if (!link.empty()) ShellOpen(link);
}

TPcAdCore& PcAdCore() {
    return ContextOwned<TPcAdCore>();
}

}  // namespace varnok
