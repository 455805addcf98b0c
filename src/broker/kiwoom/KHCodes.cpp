#include "broker/kiwoom/KHCodes.h"

#include <dlfcn.h>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "foundation/ProcessContext.h"

namespace varnok::kiwoom {

// ---- realtime screens ----

TRTMan& TRTMan::Instance() {
    return ContextOwned<TRTMan>();
}

TRTMan::TRTMan() = default;

TRTMan::~TRTMan() = default;

bool TRTMan::Add(const std::string& AItemCode, bool AFireEvent) {
    if (Exists(AItemCode)) return false;
    const std::string screen = std::to_string(FDic.size() / 100 + 1);
    FDic[AItemCode] = screen;
    if (AFireEvent && OnNewItemCode) OnNewItemCode(AItemCode, screen);
    return true;
}

std::string TRTMan::ScreenNo(const std::string& AItemCode) const {
    auto it = FDic.find(AItemCode);
    return it == FDic.end() ? std::string() : it->second;
}

// ---- code master ----

std::string TCodeItem::GetDebugText() const {
    static const char* markets[] = {"", "KOSPI", "KOSDAQ", "ETF", "ELW"};
    return "종목코드=" + FItemCode + "|종목명=" + FItemName +
           "|시장=" + markets[static_cast<int>(FMarketType)];
}

TCodeItems& TCodeItems::Instance() {
    return ContextOwned<TCodeItems>();
}

void TCodeItems::AddItem(const std::string& AItemCode, const std::string& AItemName,
                         TMarketType AMarketType) {
    if (AItemCode.empty() || FDic.count(AItemCode)) return;
    FDic[AItemCode] = std::make_shared<TCodeItem>(AItemCode, AItemName, AMarketType);
}

std::shared_ptr<TCodeItem> TCodeItems::Item(const std::string& AItemCode, const std::string& AItemName,
                                            bool AAutoCreate, TMarketType AMarketType) const {
    auto it = FDic.find(AItemCode);
    if (it != FDic.end()) return it->second;
    return AAutoCreate ? std::make_shared<TCodeItem>(AItemCode, AItemName, AMarketType) : nullptr;
}

std::string TCodeItems::ItemName(const std::string& AItemCode) const {
    auto it = FDic.find(AItemCode);
    return it == FDic.end() ? std::string() : it->second->FItemName;
}

void TCodeItems::Iterate(const TCodeItemsIter& AIter) const {
    if (!AIter) return;
    std::vector<std::shared_ptr<TCodeItem>> snapshot;
    snapshot.reserve(FDic.size());
    for (const auto& [code, item] : FDic) snapshot.push_back(item);
    for (const auto& item : snapshot) AIter(item);
}

TMyData& TMyData::Instance() {
    return ContextOwned<TMyData>();
}

// ---- code-lookup library ----

TOpCodeApi::~TOpCodeApi() {
    if (Handle) dlclose(Handle);
}

void LoadOpCodeApi(const std::string& ALibraryName) {
    TOpCodeApi& api = ContextOwned<TOpCodeApi>();
    if (api.Loaded) return;
    void* handle = dlopen(ALibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    static const char* exports[] = {"OpCodeAPI_GetExpCode1",       "OpCodeAPI_GetShCode",
                                    "OpCodeAPI_GetShCodeByName",   "OpCodeAPI_GetNameByCode",
                                    "OpCodeAPI_GetUpjongByCode",   "OpCodeAPI_GetFutShCode",
                                    "OpCodeAPI_GetOptionATMPrice", "OpCodeAPI_GetOptShCode"};
    try {
        for (const char* name : exports)
            if (!dlsym(handle, name)) throw std::runtime_error(name);
    } catch (const std::exception&) {
        // A library without every export stays unbound, without a word.
        dlclose(handle);
        return;
    }
    if (api.Handle) dlclose(api.Handle);
    api.Handle = handle;
    api.Loaded = true;
}

bool OpCodeApiLoaded() {
    return ContextOwned<TOpCodeApi>().Loaded;
}

}  // namespace varnok::kiwoom
