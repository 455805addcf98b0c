#pragma once
// Small process-wide helpers of the Kiwoom library layer: the realtime screen numbers (one screen per
// block of 100 codes), the code master that the control host refills after every connection, the last
// estimated deposit asset, the broker's time texts, and the binding of the broker's code-lookup library.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok::kiwoom {

// The markets of the code master (not the broker layer's type of the same name).
enum class TMarketType : uint8_t { mtNone, mtKospi, mtKosdaq, mtETF, mtELW };

using TRTManNewItemCodeEvent =
    std::function<void(const std::string& AItemCode, const std::string& AScreenNo)>;

// Hands out realtime screen numbers: codes 1 to 100 get "1", 101 to 200 "2", and so on. A code is
// registered once and never removed.
class TRTMan {
  public:
    static TRTMan& Instance();
    // Out of reach (ContextExisting gives null) from the moment its context starts ending it, so that
    // a thread asking for it meanwhile never gets a half-destroyed object.
    static constexpr bool kHiddenWhileEnding = true;
    TRTMan();
    ~TRTMan();
    TRTMan(const TRTMan&) = delete;
    TRTMan& operator=(const TRTMan&) = delete;

    // False when the code is known already (and nothing else happens).
    bool Add(const std::string& AItemCode, bool AFireEvent);
    bool Exists(const std::string& AItemCode) const { return FDic.count(AItemCode) > 0; }
    // Empty for a code not registered.
    std::string ScreenNo(const std::string& AItemCode) const;

    TRTManNewItemCodeEvent OnNewItemCode;

  private:
    std::map<std::string, std::string> FDic;
};

class TCodeItem {
  public:
    TCodeItem(std::string AItemCode, std::string AItemName, TMarketType AMarketType)
        : FItemName(std::move(AItemName)), FItemCode(std::move(AItemCode)), FMarketType(AMarketType) {}

    // "종목코드=%s|종목명=%s|시장=%s"
    std::string GetDebugText() const;

    std::string FItemName;
    std::string FItemCode;
    TMarketType FMarketType = TMarketType::mtNone;
    int32_t FLL = 0, FPR = 0, FSP = 0, FHP = 0, FUL = 0, FOP = 0, FLP = 0;
    double FCR = 0;
    int32_t FCH = 0;
    TJson FMasterJO = TJson::object();
    int32_t FTV = 0;
};

using TCodeItemsIter = std::function<void(const std::shared_ptr<TCodeItem>& AItem)>;

// The code master: code → item.
class TCodeItems {
  public:
    static TCodeItems& Instance();

    void Clear() { FDic.clear(); }
    // Nothing for an empty code; an item already entered under the code stays as it is.
    void AddItem(const std::string& AItemCode, const std::string& AItemName, TMarketType AMarketType);
    // The code's item; a new one (not entered) when AAutoCreate, else null.
    std::shared_ptr<TCodeItem> Item(const std::string& AItemCode, const std::string& AItemName = "",
                                    bool AAutoCreate = false,
                                    TMarketType AMarketType = TMarketType::mtNone) const;
    std::string ItemName(const std::string& AItemCode) const;
    // Over a snapshot: the iterator may change the master.
    void Iterate(const TCodeItemsIter& AIter) const;
    int GetCount() const { return static_cast<int>(FDic.size()); }

  private:
    std::map<std::string, std::shared_ptr<TCodeItem>> FDic;
};

class TMyData {
  public:
    static TMyData& Instance();
    int64_t FTotalAssetAmt = 0;
};

// The broker's code-lookup library, bound when it can be found with all its exports; a missing library
// or export is silent. Nothing calls its exports.
struct TOpCodeApi {
    bool Loaded = false;
    void* Handle = nullptr;
    ~TOpCodeApi();
};
void LoadOpCodeApi(const std::string& ALibraryName = "OpCodeAPI.dll");
bool OpCodeApiLoaded();

}  // namespace varnok::kiwoom
