/*
 * Holds positions under a key of code, money type and loan date, and keeps their values in step
 * with the market. A tick arrives in OnCheItem, which finds the stock's holdings through the code
 * index, copies the price, recalculates and announces each one, then rebuilds the stored totals.
 * The index has to match the list, so the hooks for entering, leaving and updated items maintain
 * it. Quantities and purchase amounts are not altered by ticks; they are inputs to the valuation.
 */
#include "broker/JangoItems.h"

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

TJson TJangoItemSummary::ToJson() const {
    return {{"AcctNo", AcctNo},
            {"Dpo", Dpo},
            {"Dpo_D2", Dpo_D2},
            {"TotalEvalAmt", TotalEvalAmt},
            {"TotalMesuAmt", TotalMesuAmt},
            {"TotalAssetAmt", TotalAssetAmt},
            {"PLChange", PLChange},
            {"PLRate", PLRate},
            {"TotalCreditAmt", TotalCreditAmt}};
}

// Code, money type and loan date all take part, so two loans on one stock get separate keys.
// Changing one of these fields on a listed item changes what Key() returns for it.
std::string KeyForJango(const std::string& AItemCode, TMoneyType AMoneyType, TDateTime ALoanDate) {
    return Format("%s|%d|%f", {AItemCode, Ord(AMoneyType), ALoanDate});
}

// The change flags and LastMaxQtyRatioEventValue are not written, so a holding read back from this
// JSON does not recover them.
void to_json(TJson& AJson, const TJangoItem& AValue) {
    AJson = TJson{{"FullUserId", AValue.FullUserId},
                  {"UserType", AValue.UserType},
                  {"AcctNo", AValue.AcctNo},
                  {"ItemCode", AValue.ItemCode},
                  {"ItemName", AValue.ItemName},
                  {"TotalQty", AValue.FTotalQty},
                  {"TotalSellQty", AValue.FTotalSellQty},
                  {"TotalBuyQty", AValue.FTotalBuyQty},
                  {"MaxTotalQty", AValue.FMaxTotalQty},
                  {"MedoQty", AValue.FMedoQty},
                  {"StdPrice", AValue.StdPrice},
                  {"MesuPrice", AValue.MesuPrice},
                  {"CurrPrice", AValue.CurrPrice},
                  {"Change", AValue.Change},
                  {"ChangeRate", AValue.ChangeRate},
                  {"MesuAmt", AValue.MesuAmt},
                  {"EvalAmt", AValue.EvalAmt},
                  {"PLChange", AValue.PLChange},
                  {"PLRate", AValue.PLRate},
                  {"WTRate", AValue.WTRate},
                  {"FeeAmt", AValue.FeeAmt},
                  {"TaxAmt", AValue.TaxAmt},
                  {"TaxAndFeeAmt", AValue.TaxAndFeeAmt},
                  {"FeeRate", AValue.FeeRate},
                  {"MoneyType", AValue.MoneyType},
                  {"LoanDate", AValue.LoanDate},
                  {"LocalTimeStamp", AValue.LocalTimeStamp},
                  {"SeqNo", AValue.SeqNo},
                  {"TimeStamp", AValue.FTimeStamp}};
}

void from_json(const TJson& AJson, TJangoItem& AValue) {
    json_util::RequireObject(AJson);
    using json_util::ReadPresent;
    ReadPresent(AJson, "FullUserId", AValue.FullUserId);
    ReadPresent(AJson, "UserType", AValue.UserType);
    ReadPresent(AJson, "AcctNo", AValue.AcctNo);
    ReadPresent(AJson, "ItemCode", AValue.ItemCode);
    ReadPresent(AJson, "ItemName", AValue.ItemName);
    // The quantities go straight into the fields, not through the setters. Reading therefore
    // leaves the change flags alone, and neither raises MaxTotalQty nor seeds TotalBuyQty; those
    // two come from their own keys.
    ReadPresent(AJson, "TotalQty", AValue.FTotalQty);
    ReadPresent(AJson, "TotalSellQty", AValue.FTotalSellQty);
    ReadPresent(AJson, "TotalBuyQty", AValue.FTotalBuyQty);
    ReadPresent(AJson, "MaxTotalQty", AValue.FMaxTotalQty);
    ReadPresent(AJson, "MedoQty", AValue.FMedoQty);
    ReadPresent(AJson, "StdPrice", AValue.StdPrice);
    ReadPresent(AJson, "MesuPrice", AValue.MesuPrice);
    ReadPresent(AJson, "CurrPrice", AValue.CurrPrice);
    ReadPresent(AJson, "Change", AValue.Change);
    ReadPresent(AJson, "ChangeRate", AValue.ChangeRate);
    ReadPresent(AJson, "MesuAmt", AValue.MesuAmt);
    ReadPresent(AJson, "EvalAmt", AValue.EvalAmt);
    ReadPresent(AJson, "PLChange", AValue.PLChange);
    ReadPresent(AJson, "PLRate", AValue.PLRate);
    ReadPresent(AJson, "WTRate", AValue.WTRate);
    ReadPresent(AJson, "FeeAmt", AValue.FeeAmt);
    ReadPresent(AJson, "TaxAmt", AValue.TaxAmt);
    ReadPresent(AJson, "TaxAndFeeAmt", AValue.TaxAndFeeAmt);
    ReadPresent(AJson, "FeeRate", AValue.FeeRate);
    ReadPresent(AJson, "MoneyType", AValue.MoneyType);
    ReadPresent(AJson, "LoanDate", AValue.LoanDate);
    ReadPresent(AJson, "LocalTimeStamp", AValue.LocalTimeStamp);
    ReadPresent(AJson, "SeqNo", AValue.SeqNo);
    ReadPresent(AJson, "TimeStamp", AValue.FTimeStamp);
}

void TJangoItem::SetTotalQty(int64_t AValue) {
    // The flag describes the latest call only: setting the same quantity again clears it, so it
    // has to be read before the next call.
    FIsTotalQtyChanged = AValue != FTotalQty;
    if (!FIsTotalQtyChanged) return;
    FTotalQty = AValue;
    if (AValue > FMaxTotalQty) FMaxTotalQty = AValue;
    // Seeds the bought quantity for a holding first seen with shares already in it. On a new item,
    // setting 10 and then 4 leaves TotalQty 4, while MaxTotalQty and TotalBuyQty both stay 10.
    if (FTotalBuyQty == 0) FTotalBuyQty = FTotalQty;
}

void TJangoItem::SetMedoQty(int64_t AValue) {
    // Compared before the assignment below, since afterwards the old quantity is gone. As with the
    // total quantity, an equal value clears the flag.
    FIsMedoQtyChanged = AValue != FMedoQty;
    FMedoQty = AValue;
}

// Share of the peak quantity still held, as a fraction: 4 left of a peak of 10 gives 0.4. The
// casts avoid integer division, which would give 0 here, and a holding that never had shares gives
// 0.
double TJangoItem::MaxTotalQtyRatio() const {
    return FMaxTotalQty > 0 ? static_cast<double>(FTotalQty) / static_cast<double>(FMaxTotalQty) : 0;
}

// Works from bought minus sold, not from TotalQty: 10 bought and 3 sold gives 0.7, whatever
// quantity was set by SetTotalQty.
double TJangoItem::TotalQtyRatioCalc() const {
    return FTotalBuyQty > 0 ? static_cast<double>(TotalQtyCalc()) / static_cast<double>(FTotalBuyQty) : 0;
}

void TJangoItem::ApplyCheItem(const TCheItem& ACheItem) {
    // A tick of another stock or without a price leaves the holding as it was. Even an accepted
    // tick changes no valuation here; EvalAmt, PLChange and PLRate follow only when
    // ProcessRealtimeData is called.
    if (ACheItem.ItemCode != ItemCode || ACheItem.CurrPrice <= 0) return;
    CurrPrice = ACheItem.CurrPrice;
    Change = ACheItem.Change;
    ChangeRate = ACheItem.ChangeRate;
}

// Needs the current price, quantity and purchase amount to be set first. With a price of 11,000,
// 10 shares and a purchase amount of 100,000, the valuation is 110,000, the profit 10,000 and the
// rate 10.0 percent. Without a purchase amount the rate is 0, which avoids a division by zero.
void TJangoItem::ProcessRealtimeData() {
    EvalAmt = CurrPrice * FTotalQty;
    PLChange = EvalAmt - MesuAmt;
    PLRate = MesuAmt > 0 ? static_cast<double>(PLChange) / static_cast<double>(MesuAmt) * 100.0 : 0;
}

// The separate tax and fee amounts take precedence; the combined field is used only when they add
// up to 0.
int64_t TJangoItem::TaxAndFeeAmtCalc() const {
    const int64_t sum = TaxAmt + FeeAmt;
    return sum != 0 ? sum : TaxAndFeeAmt;
}

std::string TJangoItem::ItemNameForDisp() const {
    // The check of the first character keeps a name that already starts with a star from getting a
    // second one. An empty name is tested first, and gives just "*" for a credit holding.
    if (IsCredit() && (ItemName.empty() || ItemName[0] != '*')) return "*" + ItemName;
    return ItemName;
}

TJangoItems::TJangoItems(bool AEventEnabled) : TOpenApiHashedList<TJangoItem>(AEventEnabled) {
    // The handler captures this, so the list has to stay at its address for as long as the
    // subscription lasts.
    FTicks = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>& AEvent) { OnCheItem(AEvent); });
}

TJangoItems::~TJangoItems() = default;

// All three parts must match exactly, since the lookup goes by the built key and not by comparing
// fields.
TJangoItems::TItemPtr TJangoItems::FindEx(const std::string& AItemCode, TMoneyType AMoneyType,
                                          TDateTime ALoanDate) const {
    return Find(KeyForJango(AItemCode, AMoneyType, ALoanDate));
}

TJangoItems::TItemPtr TJangoItems::FindCash(const std::string& AItemCode) const {
    // Cash holdings are keyed with loan date 0; one stored with another date would have a
    // different key and not be found here.
    return FindEx(AItemCode, TMoneyType::mCash, 0);
}

int64_t TJangoItems::GetUnitPrice(const std::string& AItemCode, TMoneyType AMoneyType,
                                  TDateTime ALoanDate) const {
    const auto item = FindEx(AItemCode, AMoneyType, ALoanDate);
    return item ? item->MesuPrice : 0;
}

int64_t TJangoItems::GetSellAvailQty(const std::string& AItemCode, TMoneyType AMoneyType,
                                     TDateTime ALoanDate) const {
    const auto item = FindEx(AItemCode, AMoneyType, ALoanDate);
    return item ? item->MedoQty() : 0;
}

// Counts the cash holding alone; shares bought on credit are reached through
// GetCreditItemAvailQty.
int64_t TJangoItems::JangoAvailQty(const std::string& AItemCode) const {
    const auto item = FindCash(AItemCode);
    return item ? item->MedoQty() : 0;
}

int64_t TJangoItems::GetTotalCashQty(const std::string& AItemCode) const {
    const auto item = FindCash(AItemCode);
    return item ? item->TotalQty() : 0;
}

// Walks the whole list on each call and adds what AValue returns for each holding; an empty list
// gives 0. Filters are written as functions that return 0 for holdings to leave out.
template <class F>
int64_t TJangoItems::Sum(F AValue) const {
    int64_t total = 0;
    for (const auto& item : List()) total += AValue(*item);
    return total;
}

int64_t TJangoItems::GetCreditItemTotalQty(const std::string& AItemCode) const {
    // A stock with 5 cash shares and loans of 10 and 20 gives 30. IsCredit also requires a loan
    // date above 0, so a credit holding without one is not counted.
    return Sum(
        [&](const TJangoItem& i) { return i.ItemCode == AItemCode && i.IsCredit() ? i.TotalQty() : 0; });
}

int64_t TJangoItems::GetCreditItemAvailQty(const std::string& AItemCode) const {
    return Sum(
        [&](const TJangoItem& i) { return i.ItemCode == AItemCode && i.IsCredit() ? i.MedoQty() : 0; });
}

int TJangoItems::JangoItemCount(const std::string& AItemCode) const {
    // Each matching holding contributes 1, so this counts positions, not shares.
    return static_cast<int>(Sum([&](const TJangoItem& i) { return i.ItemCode == AItemCode ? 1 : 0; }));
}

// Added up afresh from the list, so it needs no UpdateSummary beforehand, unlike the fee, tax and
// profit totals.
int64_t TJangoItems::TotalBuyAmtCalc() const {
    return Sum([](const TJangoItem& i) { return i.MesuAmt; });
}

int64_t TJangoItems::TotalEvalAmtCalc() const {
    return Sum([](const TJangoItem& i) { return i.EvalAmt; });
}

int64_t TJangoItems::TotalCreditBuyAmtCalc() const {
    return Sum([](const TJangoItem& i) { return i.IsCredit() ? i.MesuAmt : 0; });
}

int64_t TJangoItems::TotalTaxAndFeeAmtCalc() const {
    // Reads the stored totals, so it is as current as the last UpdateSummary. The choice between
    // separate and combined amounts is made on the totals, not per holding.
    const int64_t sum = TotalFeeTaxAmt();
    return sum != 0 ? sum : FTotalTaxAndFeeAmt;
}

// Replaces the stored totals with new sums, so repeated calls do not accumulate. The combined
// total adds up each holding's own TaxAndFeeAmt and is not derived from the fee and tax totals.
void TJangoItems::UpdateSummary() {
    FTotalPLChange = Sum([](const TJangoItem& i) { return i.PLChange; });
    FTotalFeeAmt = Sum([](const TJangoItem& i) { return i.FeeAmt; });
    FTotalTaxAmt = Sum([](const TJangoItem& i) { return i.TaxAmt; });
    FTotalTaxAndFeeAmt = Sum([](const TJangoItem& i) { return i.TaxAndFeeAmt; });
}

void TJangoItems::OnCheItem(const TOpenApiEvent<TCheItem>& AEvent) {
    RunLogged("TJangoItems.OnCheItem", [&] {
        const TCheItem& tick = AEvent.Data();
        // A tick without a price (a quote of a stock not traded yet) would value the holding at 0.
        if (tick.ItemCode.empty() || tick.CurrPrice <= 0) return;
        bool changed = false;
        for (const TItemPtr& AItem : FByCode.Of(tick.ItemCode)) {
            // Comparing pointers, not just testing for a result, also skips an object whose key
            // now belongs to a replacement.
            if (Find(AItem->Key()) != AItem) continue;  // let go of by an earlier announcement
            AItem->CurrPrice = tick.CurrPrice;
            AItem->StdPrice = tick.StdPrice;
            AItem->Change = tick.Change;
            AItem->ChangeRate = tick.ChangeRate;
            // Has to run after the price is copied and before Updated, so that whoever hears the
            // announcement finds price and valuation in agreement.
            AItem->ProcessRealtimeData();
            changed = true;
            Updated(AItem);
        }
        // Done once after the loop to avoid a full pass over the list per holding. A listener
        // running during Updated therefore still reads the previous totals.
        if (changed) UpdateSummary();
    });
}

void TJangoItems::DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) {
    // Only the very object the list holds under AKey is refiled, so one that was removed or
    // replaced does not get back into the index this way. It happens before the base class
    // continues, so the index is current by then.
    if (AItem && Find(AKey) == AItem) FByCode.Refile(AItem);
    TOpenApiHashedList<TJangoItem>::DoUpdatedItem(AItem, AKey);
}

void TJangoItems::PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) {
    // Stamped before the base class posts, so the event's item already carries its new time. An
    // event without an item is passed on unstamped.
    if (AItem) AItem->SetTimeStamp(Now());
    TOpenApiHashedList<TJangoItem>::PostEvent(AEventType, AItem);
}

}  // namespace varnok
