#pragma once
// The registries of the partner windows (one window per partner id) and the names those windows take.

#include <QPointer>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"

namespace varnok {

// The first of ABase, ABase_1, ABase_2, ... that no window in existence is named: windows of one
// screen open at the same time keep their bounds apart.
std::string FreeFormName(const std::string& ABase);

// The partner windows of one screen by the id they were opened for. Entries are guarded pointers: a
// freed window is never handed out, nor one that has closed and waits to be freed. A window leaves
// under the id it was entered under, whatever partner it shows. Windows still alive when the registry
// ends are freed with it.
template <class TForm>
class TPartnerFormCore {
  public:
    TPartnerFormCore() {
        // What the windows use to their end is made first, so that it ends after them.
        TMessageManager::DefaultManager();
        MySettings();
        StockItems();
    }
    ~TPartnerFormCore() {
        const std::vector<QPointer<TForm>> forms = FAll;
        FAll.clear();
        FDic.clear();
        for (const QPointer<TForm>& form : forms) delete form.data();
    }
    TPartnerFormCore(const TPartnerFormCore&) = delete;
    TPartnerFormCore& operator=(const TPartnerFormCore&) = delete;

    // The partner's window (a new one when none is open), shown for the id.
    TForm* ShowForm(const std::string& AExpId) {
        TForm* form = Form(AExpId);
        if (!form) {
            form = new TForm(nullptr);
            std::erase_if(FAll, [](const QPointer<TForm>& P) { return P.isNull(); });
            FAll.emplace_back(form);
            FDic[AExpId] = form;
        }
        form->ShowForm(AExpId);
        return form;
    }
    // Drops the window's entry (and the entries of freed windows).
    void RemoveForm(const TForm* AForm) {
        std::erase_if(
            FDic, [AForm](const auto& AEntry) { return !AEntry.second || AEntry.second.data() == AForm; });
        std::erase_if(FAll, [AForm](const QPointer<TForm>& P) { return P.isNull() || P.data() == AForm; });
    }
    // The open window entered under the id; null when none.
    TForm* Form(const std::string& AExpId) const {
        const auto it = FDic.find(AExpId);
        if (it == FDic.end() || !it->second || it->second->IsClosing()) return nullptr;
        return it->second.data();
    }
    bool Contains(const TForm* AForm) const {
        return std::any_of(FDic.begin(), FDic.end(), [AForm](const auto& AEntry) {
            return AEntry.second && AEntry.second.data() == AForm;
        });
    }
    // The ids that have an entry.
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& [id, form] : FDic) ids.push_back(id);
        return ids;
    }
    int Count() const {
        return static_cast<int>(std::count_if(FDic.begin(), FDic.end(), [](const auto& AEntry) {
            return AEntry.second && !AEntry.second->IsClosing();
        }));
    }

  private:
    std::map<std::string, QPointer<TForm>> FDic;
    std::vector<QPointer<TForm>> FAll;  // every window made, closing ones too, freed at the end
};

}  // namespace varnok
