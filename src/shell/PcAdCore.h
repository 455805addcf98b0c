#pragma once
// The advertisement manager: a table of image addresses by advertisement id, taken from the content
// server's advertisement list (data id 106) every hour while it runs and whenever the list is loaded or
// an advertisement is added or changed; each refresh is announced with TMsgPcAdImagesLoaded. It offers
// the look-ups of an advertisement's image and link and opens its link in the browser.
//
// A refresh is a short walk over a copy of the list on the main thread; a refresh asked for while one
// runs (by a receiver of the announcement) runs once after it, never inside it.

#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "foundation/MessageManager.h"

namespace varnok {

class TPcAdCore {
  public:
    static constexpr int kRefreshIntervalMs = 3600000;

    TPcAdCore();
    ~TPcAdCore();
    TPcAdCore(const TPcAdCore&) = delete;
    TPcAdCore& operator=(const TPcAdCore&) = delete;

    // Refreshes the table now (whether running or not).
    void Execute();
    // Running: the hourly refresh on, and a refresh now.
    void Start();
    void Stop();
    bool Active() const { return FActive; }
    void SetActive(bool AValue);

    std::string GetImgURL(const std::string& AId) const;
    std::string GetLink(const std::string& AId) const;
    // Opens the advertisement's link in the browser, when it has one.
    void OpenAdUrl(const std::string& AId) const;

    // Advertisement id -> trimmed image address.
    const std::map<std::string, std::string>& Table() const { return FDic; }
    int RefreshCount() const { return FRefreshCount; }
    QTimer& Timer() { return FTimer; }

  private:
    void Refresh();

    QTimer FTimer;
    std::map<std::string, std::string> FDic;
    bool FActive = false;
    bool FRefreshing = false;
    bool FRefreshAgain = false;
    int FRefreshCount = 0;
    std::vector<TMessageSubscription> FSubscriptions;
};

TPcAdCore& PcAdCore();

}  // namespace varnok
