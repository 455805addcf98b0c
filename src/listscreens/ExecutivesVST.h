#pragma once
// The two company grids of who runs and who owns the shown stock's company: its executives (data id
// 142) and its major stockholders (data id 144). Each row is one detail of the server's answer for the
// stock, in the server's order under every sort; every answer rebuilds the grid. The code the host
// writes is kept as it is (the lists may know a stock the master does not yet).

#include <QWidget>
#include <string>

#include "itemlists/CompanyInfoLists.h"
#include "listscreens/CompanyVST.h"

namespace varnok {

template <class TData, class TDetail>
class TCompanyReportVST : public TCompanyVST {
  public:
    using TNode = TCompanyNode<int, TDetail>;

    TCompanyReportVST(TVirtualStringTree* AVST, TRecordItems<TData>& AItems, const std::string& AName);

    // A new code empties the grid and is stored unchecked; nothing loads until the lists answer.
    void SetStockCode(const std::string& AValue) override;
    // Rebuilds the grid from the list's item of the grid's stock.
    void LoadData() override;
    // Every detail of the answer, in order.
    void AddOrUpdate(const TData& AData, bool AIsBatch);
    // A detail always becomes a new row at the end.
    void AddOrUpdate(const TDetail& ADetail, bool AIsBatch);

    static TNode* Row(PVirtualNode ANode) { return NodeData<TNode>(ANode); }

    // Every pair of rows compares equal: the server's order stands.
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;

  protected:
    void ClearKeys() override {}
    // After each load (the executives fit their career column).
    virtual void AfterLoad() {}

  private:
    TRecordItems<TData>& FItems;
    std::string FName;
};

class TExecutivesVST : public TCompanyReportVST<TExecutivesData, TExecutivesDetail> {
  public:
    static constexpr int kCareerColumn = 3;
    explicit TExecutivesVST(TVirtualStringTree* AVST);

    // The career column as wide as its widest text (header included).
    void FitCareerColumn();

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;

  protected:
    void AfterLoad() override { FitCareerColumn(); }
};

class TMajorStockHolderVST : public TCompanyReportVST<TMajorStockHolderData, TMajorStockHolderDetail> {
  public:
    explicit TMajorStockHolderVST(TVirtualStringTree* AVST);

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
};

// The designed trees with the red header: the executives' 4 columns and the stockholders' 7 (the
// holder type, the share counts and the preferred ratio hidden).
TVirtualStringTree* NewExecutivesTree(QWidget* AParent = nullptr);
TVirtualStringTree* NewMajorStockHolderTree(QWidget* AParent = nullptr);

}  // namespace varnok
