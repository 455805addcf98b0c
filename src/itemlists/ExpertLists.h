#pragma once
// The expert, partner and company lists: 60, 166, 168 and 172.

#include <string>

#include "itemlists/ExpertRecords.h"
#include "itemlists/ItemListKit.h"

namespace varnok {

class TExpertItems : public TRecordItems<TExpertData> {
  public:
    // AMaxCount is kept, not applied: the list has no limit.
    TExpertItems(int ADataId, const std::string& ADataName, int AMaxCount);
    int MaxCount() const { return FMaxCount; }
    // The name of the expert of that id; empty when there is none.
    std::string ExpName(const std::string& AExpId) const;
    // Adds the three built-in experts "1", "2" and "3".
    void PrepareDefaults();

  private:
    int FMaxCount;
};

class TCPExpertItems : public TRecordItems<TCPExpertData> {
  public:
    TCPExpertItems();
    // The element of a company and an expert (the expert id names the chat channel), or null.
    TItemPtr ItemEx(const std::string& ACpId, const std::string& AChId) const;
    // A copy of that element's record, or an empty record.
    TCPExpertData GetCPExpertData(const std::string& ACpId, const std::string& AChId) const;
    // The first record in list order whose expert name is AName; an empty record when none is.
    TCPExpertData DataByName(const std::string& AName) const;
    // The expert id of DataByName when that record is valid; else empty.
    std::string IdByName(const std::string& AName) const;
};

class TCompanyItems : public TRecordItems<TCompanyData> {
  public:
    TCompanyItems();
    std::string NameById(const std::string& AId) const;
    // The id of the first company in list order with that name; empty when none has it.
    std::string IdByName(const std::string& AName) const;
};

class TExpertExItems : public TRecordItems<TExpertExData> {
  public:
    TExpertExItems();
    std::string ExpName(const std::string& AExpId) const;
};

TExpertItems& ExpertItems();
TCPExpertItems& CPExpertItems();
TCompanyItems& CompanyItems();
TExpertExItems& ExpertExItems();

}  // namespace varnok
