/*
 * Looks up experts, company members and companies by id or by name. Lookups by id use the list's
 * key through Item, while lookups by name walk the list and stop at the first exact match. ItemEx
 * answers a miss with null; the other lookups answer with an empty string or an empty record. The
 * accessors at the end reach the lists through ContextOwned.
 */
#include "itemlists/ExpertLists.h"

#include "foundation/ProcessContext.h"

namespace varnok {

// ---- 60 -----------------------------------------------------------------------------------------

TExpertItems::TExpertItems(int ADataId, const std::string& ADataName, int AMaxCount)
    : TRecordItems(ADataId, ADataName, "TExpertItems"), FMaxCount(AMaxCount) {}

std::string TExpertItems::ExpName(const std::string& AExpId) const {
    const TItemPtr item = Item(AExpId);
    // An unknown id and an expert with an empty name give the same result.
    return item ? item->Data().FName : std::string();
}

void TExpertItems::PrepareDefaults() {
    AddOrUpdate(TExpertData::Create("1", "바른투자 전문가", "https://www.youtube.com/@varnok-expert1", "[]"));
    AddOrUpdate(TExpertData::Create("2", "가치투자 전문가", "https://www.youtube.com/@varnok-expert2", "[]"));
    AddOrUpdate(TExpertData::Create("3", "단기매매 전문가", "https://www.youtube.com/@varnok-expert3", "[]"));
}

// ---- 166 ----------------------------------------------------------------------------------------

TCPExpertItems::TCPExpertItems() : TRecordItems(166, "회사 소속 전문가 목록", "TCPExpertItems") {}

TCPExpertItems::TItemPtr TCPExpertItems::ItemEx(const std::string& ACpId, const std::string& AChId) const {
    // The key comes from the same function the record uses for its own, so both stay in step:
    // company "7" and expert "12" give "7|12|".
    return Item(TCPExpertData::Key(ACpId, AChId));
}

TCPExpertData TCPExpertItems::GetCPExpertData(const std::string& ACpId, const std::string& AChId) const {
    const TItemPtr item = ItemEx(ACpId, AChId);
    return item ? item->Data() : TCPExpertData();
}

TCPExpertData TCPExpertItems::DataByName(const std::string& AName) const {
    TCPExpertData found;
    Iterate([&](const TItemPtr& AItem, bool& AStop) {
        // The comparison is exact, case included. The record is copied out because the result has
        // to outlive the walk.
        if (AItem->Data().ExpName == AName) {
            found = AItem->Data();
            AStop = true;
        }
    });
    return found;
}

std::string TCPExpertItems::IdByName(const std::string& AName) const {
    const TCPExpertData d = DataByName(AName);
    // IsValid is met by a company id alone, so a matching record without an expert id still gives
    // an empty text.
    return d.IsValid() ? d.ExpId : std::string();
}

// ---- 168 ----------------------------------------------------------------------------------------

TCompanyItems::TCompanyItems() : TRecordItems(168, "회사 목록", "TCompanyItems") {}

std::string TCompanyItems::NameById(const std::string& AId) const {
    const TItemPtr item = Item(AId);
    return item ? item->Data().Name : std::string();
}

std::string TCompanyItems::IdByName(const std::string& AName) const {
    std::string id;
    // The list is keyed by id, so finding a name may take a walk over the whole list.
    Iterate([&](const TItemPtr& AItem, bool& AStop) {
        if (AItem->Data().Name == AName) {
            id = AItem->Data().Id;
            AStop = true;
        }
    });
    return id;
}

// ---- 172 ----------------------------------------------------------------------------------------

TExpertExItems::TExpertExItems() : TRecordItems(172, "전문가 목록", "TExpertExItems") {}

std::string TExpertExItems::ExpName(const std::string& AExpId) const {
    const TItemPtr item = Item(AExpId);
    return item ? item->Data().ExpName : std::string();
}

TExpertItems& ExpertItems() {
    // The constructor arguments are passed through here: 60 is the data id and 10 the value
    // MaxCount returns.
    return ContextOwned<TExpertItems, &ExpertItems>(60, "전문가", 10);
}

TCPExpertItems& CPExpertItems() {
    return ContextOwned<TCPExpertItems>();
}

TCompanyItems& CompanyItems() {
    return ContextOwned<TCompanyItems>();
}

TExpertExItems& ExpertExItems() {
    return ContextOwned<TExpertExItems>();
}

}  // namespace varnok
