/*
 * Moves stock records (group figures, scores, finance ratios and period results) in and out of
 * positional JSON arrays, compares them and derives their calculated fields. Tables of member
 * pointers drive the shared read, write and compare loops, so the order of a table used for
 * reading or writing is part of the array format. Readers test the element count before touching a
 * field, and longer arrays fill more fields. For period results, the entries are read first, then
 * the percentages and the change against the next older entry are worked out, which relies on the
 * entries being sorted newest first.
 */
#include "foundation/DataTypesSP.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/RecordUtil.h"

namespace varnok {

using recordutil::CanAppend;
using recordutil::SameValue;
using recordutil::TruncToDigits;

namespace {

// A group figure kept as a Double but carried as a whole number (a fraction is dropped; 64 bits so that
// large amounts do not wrap).
double WholeAt(const TJson& AJA, size_t AIndex) {
    // The detour through a 64-bit integer is what drops the fraction; the double returned
    // therefore holds a whole number.
    const int64_t whole = JA::I64(AJA, AIndex);
    const double value = static_cast<double>(whole);
    // From 2^63 - 512 on the double rounds up to 2^63, which is written as a number no 64-bit reader
    // takes back: such a figure is refused here rather than losing the file it is saved in.
    if (value >= 9223372036854775808.0)
        throw EJsonConversion("JSON: the whole number " + std::to_string(whole) + " is out of range");
    return value;
}

// The date part of a day's date-time as written in the arrays.
TJson DateElement(TDateTime AValue) {
    return recordutil::SafeDateOf(AValue);
}

// Compares the fields listed in the table bit for value, without tolerance, and stops at the first
// difference. A NaN differs from itself, so a record holding one never equals even its own copy.
template <class R, size_t N>
bool AllExactlyEqual(const R& A, const R& B, double R::*const (&AFields)[N]) {
    for (auto f : AFields)
        if (A.*f != B.*f) return false;
    return true;
}

// Same walk as AllExactlyEqual, but what counts as equal is left to SameValue.
template <class R, size_t N>
bool AllSameValue(const R& A, const R& B, double R::*const (&AFields)[N]) {
    for (auto f : AFields)
        if (!SameValue(A.*f, B.*f)) return false;
    return true;
}

// Table entry i takes the element at AFirst + i, so the table must list the fields in array order.
// If one element raises, the fields before it already hold their new values. The caller checks the
// count.
template <class R, size_t N>
void ReadWholeNumbers(R& ARecord, const TJson& AJA, size_t AFirst, double R::*const (&AFields)[N]) {
    for (size_t i = 0; i < N; ++i) ARecord.*AFields[i] = WholeAt(AJA, AFirst + i);
}

// Appends in table order and does not test AJA; the callers check CanAppend first.
template <class R, size_t N>
void WriteNumbers(const R& ARecord, TJson& AJA, double R::*const (&AFields)[N]) {
    for (auto f : AFields) AJA.push_back(ARecord.*f);
}

// The four main groups F, K, M and R in that order from AFirst on; an array that ends before R leaves
// R as it is.
template <class Rec>
void ReadMainGroups(Rec& ARecord, const TJson& AJA, size_t AFirst) {
    // The first three are read unconditionally, so the caller must have made sure of AFirst + 3
    // elements. With AFirst 1, four elements give F, K and M, and a fifth gives R.
    ARecord.F = WholeAt(AJA, AFirst);
    ARecord.K = WholeAt(AJA, AFirst + 1);
    ARecord.M = WholeAt(AJA, AFirst + 2);
    if (JA::Count(AJA) > AFirst + 3) ARecord.R = WholeAt(AJA, AFirst + 3);
}

// Writes all four groups, R included, although the readers accept an array without it.
template <class Rec>
void WriteMainGroups(const Rec& ARecord, TJson& AJA) {
    AJA.push_back(ARecord.F);
    AJA.push_back(ARecord.K);
    AJA.push_back(ARecord.M);
    AJA.push_back(ARecord.R);
}

// Pads to four digits so that the result can be compared as text with the year part of a DateText.
std::string YearText(int AYear) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", AYear);
    return buf;
}

// A date written as year, month and day joined by "-" or "."; false for anything else (a bare year).
bool TryTextToDate(const std::string& AText, TDate& AResult) {
    int y = 0, m = 0, d = 0, n = 0;
    char s1 = 0, s2 = 0;
    // The count of 5 covers the three numbers and two separators; %n is not counted. A bare "2024"
    // converts one item and a "2024/03" three, so both are refused here.
    if (std::sscanf(AText.c_str(), "%4d%c%2d%c%2d%n", &y, &s1, &m, &s2, &d, &n) != 5) return false;
    // n is the number of characters consumed, so text after the day is refused: "2024-03-15" gives
    // 10, its full length. Both separators must also be the same character.
    if (static_cast<size_t>(n) != AText.size() || s1 != s2 || (s1 != '-' && s1 != '.')) return false;
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    // February is listed with 29 days, and the test below takes the 29th away outside leap years:
    // 2000 has it, 1900 does not.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    AResult = EncodeDateTime(y, m, d);
    return true;
}

// Accepts one optional sign and one to nine digits, nothing else, and raises EConvertError
// otherwise.
int32_t StrToInt(const std::string& AText) {
    size_t i = AText.empty() || (AText[0] != '-' && AText[0] != '+') ? 0 : 1;
    // Nine digits reach at most 999999999, which fits 32 bits, so neither stol nor the cast can
    // overflow. The price is that ten-digit numbers are refused even where they would fit.
    if (i >= AText.size() || AText.size() - i > 9 ||
        !std::all_of(AText.begin() + static_cast<std::ptrdiff_t>(i), AText.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        throw EConvertError("'" + AText + "' is not a valid integer value");
    return static_cast<int32_t>(std::stol(AText));
}

// Orders byte by byte with letters folded to lower case; when one text is the beginning of the
// other, the shorter comes first, so "2024/12" is less than "2024/12(E)".
int CompareTextNoCase(const std::string& A, const std::string& B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters for bytes above 127: a negative char is not a valid argument to
        // tolower.
        const int a = std::tolower(static_cast<unsigned char>(A[i]));
        const int b = std::tolower(static_cast<unsigned char>(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// An entry dated "0000/00" counts as unused, just like one without a date.
bool IsEmptyDateText(const std::string& AText) {
    return AText.empty() || AText == "0000/00";
}

}  // namespace

// Types other than tsF and tsK share the id 30, and so would a type added later without its own
// case.
int32_t TopSPTypeToDataId(TTopSPType AType) {
    switch (AType) {
        case TTopSPType::tsF:
            return 32;
        case TTopSPType::tsK:
            return 34;
        default:
            return 30;
    }
}

// ---- TSPData -------------------------------------------------------------------------------------

namespace {
// Used for comparing only; the array positions of these fields are set by ReadMainGroups and
// kSPDataLongGroups.
double TSPData::*const kSPDataGroups[] = {&TSPData::F,  &TSPData::K,  &TSPData::M,  &TSPData::R,
                                          &TSPData::FI, &TSPData::IR, &TSPData::IT, &TSPData::BK,
                                          &TSPData::FD, &TSPData::ET, &TSPData::PR};
// The groups at positions 6 to 12 of the long simple form, in that order.
double TSPData::*const kSPDataLongGroups[] = {&TSPData::FI, &TSPData::IR, &TSPData::IT, &TSPData::BK,
                                              &TSPData::FD, &TSPData::ET, &TSPData::PR};
}  // namespace

void TSPData::Clear(const std::string& AStockCode) {
    *this = TSPData();
    S = AStockCode;
}

// T, C, CH and CR are not compared, so two records of different days with equal groups are the
// same here.
bool TSPData::IsSame(const TSPData& ASPData) const {
    return S == ASPData.S && AllSameValue(*this, ASPData, kSPDataGroups);
}

// Only the stock code and the day are tested; the figures may all be zero.
bool TSPData::IsTodayValid() const {
    return !S.empty() && recordutil::SafeDateOf(T) == Today();
}

// Reads [S, T, F+K, F, K, M, R]. The sum at position 2 is skipped because it follows from F and K.
// Fewer than 6 elements change nothing, and the fields outside this form keep their values.
void TSPData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 6) return;
    S = JA::S(AJA, 0);
    T = JA::D(AJA, 1);
    ReadMainGroups(*this, AJA, 3);
}

void TSPData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(S);
    AJA.push_back(DateElement(T));
    // Written for the receiver's use; FromJA does not read it back.
    AJA.push_back(F + K);
    WriteMainGroups(*this, AJA);
}

// Reads [S, T, F, K, M, R] and, from 16 elements on, seven more groups, C, CH and CR. Lengths from
// 6 to 15 give only the first part. There is no clearing first, so a short array leaves older
// long-form values in place.
void TSPData::FromSimpleJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 5) return;
    S = JA::S(AJA, 0);
    T = JA::DT(AJA, 1);
    ReadMainGroups(*this, AJA, 2);
    if (n >= 16) {
        ReadWholeNumbers(*this, AJA, 6, kSPDataLongGroups);
        C = JA::I64(AJA, 13);
        CH = JA::I(AJA, 14);
        CR = JA::D(AJA, 15);
    }
}

// Writes the six-element form only, so the long groups, C, CH and CR are lost when the result is
// read into a new record.
void TSPData::ToSimpleJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(S);
    AJA.push_back(DateElement(T));
    WriteMainGroups(*this, AJA);
}

// ---- TSPSimple -----------------------------------------------------------------------------------

void TSPSimple::FromSPData(const TSPData& ASPData) {
    Clear();
    T = ASPData.T;
    F = ASPData.F;
    M = ASPData.M;
    K = ASPData.K;
    R = ASPData.R;
}

// Unlike TSPData::IsSame this includes T and compares exactly, so a different time on the same day
// counts as a difference.
bool TSPSimple::IsSame(const TSPSimple& ASPData) const {
    return T == ASPData.T && F == ASPData.F && K == ASPData.K && M == ASPData.M && R == ASPData.R;
}

// Fewer than 4 elements leave the record untouched, and exactly 4 leave R with its former value.
void TSPSimple::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 4) return;
    T = JA::D(AJA, 0);
    ReadMainGroups(*this, AJA, 1);
}

void TSPSimple::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(DateElement(T));
    WriteMainGroups(*this, AJA);
}

// ---- TSPDetail -----------------------------------------------------------------------------------

namespace {
// The sixteen groups in the order of the array form, positions 1 to 16.
double TSPDetail::*const kSPDetailGroups[] = {&TSPDetail::F,  &TSPDetail::K,  &TSPDetail::M,  &TSPDetail::R,
                                              &TSPDetail::FI, &TSPDetail::IR, &TSPDetail::IT, &TSPDetail::PF,
                                              &TSPDetail::BK, &TSPDetail::EF, &TSPDetail::FD, &TSPDetail::ET,
                                              &TSPDetail::PR, &TSPDetail::GV, &TSPDetail::FR, &TSPDetail::FN};
// The groups after the first four, at positions 5 to 16. It has to stay the tail of
// kSPDetailGroups, since ToJA writes with that table and FromJA reads with this one.
double TSPDetail::*const kSPDetailLongGroups[] = {
    &TSPDetail::FI, &TSPDetail::IR, &TSPDetail::IT, &TSPDetail::PF, &TSPDetail::BK, &TSPDetail::EF,
    &TSPDetail::FD, &TSPDetail::ET, &TSPDetail::PR, &TSPDetail::GV, &TSPDetail::FR, &TSPDetail::FN};
}  // namespace

// C, CH, CR and V do not take part, so a change in those alone is not noticed.
bool TSPDetail::IsSame(const TSPDetail& ASPDetail) const {
    return T == ASPDetail.T && AllExactlyEqual(*this, ASPDetail, kSPDetailGroups);
}

// Clears before the count is checked: a short array leaves an empty record here, whereas TSPData
// and TSPSimple keep their old one.
void TSPDetail::FromJA(const TJson& AJA) {
    Clear();
    const size_t n = JA::Count(AJA);
    if (n < 4) return;
    T = JA::D(AJA, 0);
    ReadMainGroups(*this, AJA, 1);
    // All or nothing: with 5 to 19 elements the groups after R and the three price fields stay as
    // Clear left them. Twelve groups from position 5 end at 16, which puts C at 17.
    if (n >= 20) {
        ReadWholeNumbers(*this, AJA, 5, kSPDetailLongGroups);
        C = JA::I64(AJA, 17);
        CH = JA::I(AJA, 18);
        CR = JA::D(AJA, 19);
    }
    // V has a count check of its own, so arrays that end at CR are still accepted.
    if (n >= 21) V = JA::I64(AJA, 20);
}

// Gives 21 elements: the date, sixteen groups, C, CH, CR and V, which is the longest form FromJA
// takes.
void TSPDetail::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(DateElement(T));
    WriteNumbers(*this, AJA, kSPDetailGroups);
    AJA.push_back(C);
    AJA.push_back(CH);
    AJA.push_back(CR);
    AJA.push_back(V);
}

// ---- TJisuSPData ---------------------------------------------------------------------------------

namespace {
// These are 32-bit integers, unlike the double fields of the next two tables, so they need loops
// of their own instead of the shared helpers.
int32_t TJisuSPData::*const kJisuGroups[] = {
    &TJisuSPData::secsun,  &TJisuSPData::bosun,   &TJisuSPData::tusun,
    &TJisuSPData::samosun, &TJisuSPData::banksun, &TJisuSPData::jongsun,
    &TJisuSPData::gisun,   &TJisuSPData::govsun,  &TJisuSPData::etcsun};
double TJisuSPData::*const kJisuMain[] = {&TJisuSPData::F, &TJisuSPData::K, &TJisuSPData::R};
double TJisuSPData::*const kJisuQuote[] = {&TJisuSPData::jisujuka, &TJisuSPData::debi, &TJisuSPData::rate,
                                           &TJisuSPData::volume, &TJisuSPData::money};
}  // namespace

// Every field that FromJA reads is compared, and exactly.
bool TJisuSPData::IsSame(const TJisuSPData& AJisuData) const {
    if (T != AJisuData.T || !AllExactlyEqual(*this, AJisuData, kJisuMain) ||
        !AllExactlyEqual(*this, AJisuData, kJisuQuote))
        return false;
    for (auto f : kJisuGroups)
        if (this->*f != AJisuData.*f) return false;
    return true;
}

// Four elements give T, F, K and R. The remaining fields are read only when all 18 elements are
// there (1 + 3 + 9 + 5); lengths between are treated as the short form.
void TJisuSPData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 4) return;
    T = JA::D(AJA, 0);
    ReadWholeNumbers(*this, AJA, 1, kJisuMain);
    if (n < 18) return;
    // The index runs on through both loops: the nine groups take 4 to 12, the five quote fields 13
    // to 17.
    size_t i = 4;
    for (auto f : kJisuGroups) this->*f = JA::I(AJA, i++);
    for (auto f : kJisuQuote) this->*f = JA::D(AJA, i++);
}

void TJisuSPData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(DateElement(T));
    WriteNumbers(*this, AJA, kJisuMain);
    // The group figures themselves, so that a record written and read again keeps them.
    for (auto f : kJisuGroups) AJA.push_back(this->*f);
    WriteNumbers(*this, AJA, kJisuQuote);
}

// ---- TStockScoreData -----------------------------------------------------------------------------

namespace {
// Array order, which FromJA repeats by explicit index; a change here has to be made there too.
double TStockScoreData::*const kScoreFields[] = {
    &TStockScoreData::ChartScore, &TStockScoreData::SPScore,      &TStockScoreData::ScoreDate,
    &TStockScoreData::StdScore,   &TStockScoreData::StdScoreDate, &TStockScoreData::ScoreChange};
}  // namespace

// The mean of the two scores, cut to one digit: 80 and 70 give 75.
double TStockScoreData::TotalScore() const {
    return TruncToDigits((ChartScore + SPScore) / 2.0, 1);
}

// Difference between the present total and StdScore, 5 for a total of 75 against 70. Without a
// positive value on both sides the result is 0, which cannot be told from no change. The result is
// only returned; the stored ScoreChange is left alone.
double TStockScoreData::ScoreChangeCalc() const {
    const double total = TotalScore();
    if (StdScore <= 0 || total <= 0) return 0;
    return TruncToDigits(total - StdScore, 1);
}

bool TStockScoreData::IsSame(const TStockScoreData& AData) const {
    return AllExactlyEqual(*this, AData, kScoreFields);
}

// Grows in steps of 2, 5 and 6 elements; 3 or 4 are read like 2. Fields of a missing step keep
// their values.
void TStockScoreData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 2) return;
    ChartScore = JA::D(AJA, 0);
    SPScore = JA::D(AJA, 1);
    if (n >= 5) {
        ScoreDate = JA::D(AJA, 2);
        StdScore = JA::D(AJA, 3);
        StdScoreDate = JA::D(AJA, 4);
    }
    if (n >= 6) ScoreChange = JA::D(AJA, 5);
}

void TStockScoreData::ToJA(TJson& AJA) const {
    if (CanAppend(AJA)) WriteNumbers(*this, AJA, kScoreFields);
}

// ---- TStockFinanceData ---------------------------------------------------------------------------

namespace {
double TStockFinanceData::*const kRatioFields[] = {
    &TStockFinanceData::SPLS, &TStockFinanceData::DEBT, &TStockFinanceData::PER,
    &TStockFinanceData::PBR,  &TStockFinanceData::ROE,  &TStockFinanceData::ROA,
    &TStockFinanceData::EPS,  &TStockFinanceData::BPS,  &TStockFinanceData::SPS};
// Not a plain subset of kRatioFields: ROE comes before PBR here and after it there. Aligning the
// two orders would swap the two ratios for whoever uses the other form.
double TStockFinanceData::*const kRatioSimpleFields[] = {&TStockFinanceData::SPLS, &TStockFinanceData::DEBT,
                                                         &TStockFinanceData::PER,  &TStockFinanceData::ROE,
                                                         &TStockFinanceData::PBR,  &TStockFinanceData::EPS};
}  // namespace

// LoanVol is compared exactly; the ratios and SaleAdd go through SameValue.
bool TStockFinanceData::IsSame(const TStockFinanceData& AData) const {
    return AllSameValue(*this, AData, kRatioFields) && LoanVol == AData.LoanVol &&
           SameValue(SaleAdd, AData.SaleAdd);
}

void TStockFinanceData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < 11) return;
    size_t i = 0;
    for (auto f : kRatioFields) this->*f = JA::D(AJA, i++);
    LoanVol = JA::I(AJA, 9);
    // Cut to two digits on reading as well as in ToJA, so the value held after reading already has
    // the precision it is written with.
    SaleAdd = TruncToDigits(JA::D(AJA, 10), 2);
}

void TStockFinanceData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    WriteNumbers(*this, AJA, kRatioFields);
    AJA.push_back(LoanVol);
    AJA.push_back(TruncToDigits(SaleAdd, 2));
}

// ROA, BPS, SPS, LoanVol and SaleAdd have no place in this form and keep their values.
void TStockFinanceData::FromSimpleJA(const TJson& AJA) {
    if (JA::Count(AJA) < 6) return;
    size_t i = 0;
    for (auto f : kRatioSimpleFields) this->*f = JA::D(AJA, i++);
}

void TStockFinanceData::ToSimpleJA(TJson& AJA) const {
    if (CanAppend(AJA)) WriteNumbers(*this, AJA, kRatioSimpleFields);
}

// ---- TFinanceDataDetail --------------------------------------------------------------------------

void TFinanceDataDetail::ExecCalc() {
    // Both start at 0 and stay there when sales are zero or negative, which also avoids the
    // division by zero. Sales of 200 with a BizProfit of 30 give 15.
    BizProfitPercnt = 0;
    NetProfitPercnt = 0;
    if (SalesAmt > 0) {
        BizProfitPercnt = TruncToDigits(BizProfit / SalesAmt * 100.0, 2);
        NetProfitPercnt = TruncToDigits(NetProfit / SalesAmt * 100.0, 2);
    }
}

// Splits DateText at the slash: "2024/03" gives "2024" and "03". Without a slash the whole text
// becomes the year part and the quarter stays empty. An E anywhere sets AIsEstimated but is not
// removed from the parts. Returns false, with both texts empty, when there is no DateText.
bool TFinanceDataDetail::GetDateText(std::string& AYrText, std::string& AQtText, bool& AIsEstimated) const {
    AYrText.clear();
    AQtText.clear();
    AIsEstimated = DateText.find('E') != std::string::npos;
    if (DateText.empty()) return false;
    const size_t slash = DateText.find('/');
    AYrText = DateText.substr(0, slash);
    // The quarter ends at a second slash if there is one. If not, find gives npos and the length
    // becomes huge, which substr cuts to the end of the text.
    if (slash != std::string::npos)
        AQtText = DateText.substr(slash + 1, DateText.find('/', slash + 1) - slash - 1);
    return true;
}

// Everything here derives from DateText and IsForecast, so both must be set before the call. The
// flags are reset first, so an empty DateText leaves them false and QtIdx at -1.
void TFinanceDataDetail::UpdateProps() {
    IsThisYear = IsLastYear = false;
    IsQt1 = IsQt2 = IsQt3 = IsQt4 = false;
    QtIdx = -1;
    std::string y, q;
    bool estimated = false;
    if (!GetDateText(y, q, estimated)) return;
    // The year flags are measured against the clock at the time of the call; they do not follow a
    // change of year until this runs again.
    const int year = DecodeDateTime(Today()).Year;
    IsThisYear = y == YearText(year);
    IsLastYear = y == YearText(year - 1);
    IsQt1 = q == "03";
    IsQt2 = q == "06";
    IsQt3 = q == "09";
    IsQt4 = q == "12";
    // QtIdx counts from 0, so "06" gives 1; a month that ends no quarter leaves it at -1.
    const bool quarters[] = {IsQt1, IsQt2, IsQt3, IsQt4};
    for (int32_t i = 0; i < 4; ++i) {
        if (quarters[i]) {
            QtIdx = i;
            break;
        }
    }
    // Succeeds only for a DateText such as "2024-03-31", which has no slash and so arrives whole
    // in y. For "2024/03" y is a bare year and DataDate becomes 0.
    if (!TryTextToDate(y, DataDate)) DataDate = 0;
    DateTextFull = IsForecast ? DateText + "(E)" : DateText;
    YearTextFull = IsForecast ? y + "(E)" : y;
}

// Distance in calendar years without direction: "2022/12" gives 3 in 2025, and so would "2028/12".
// No DateText gives -1. A year part that is not a plain number makes StrToInt raise to the caller.
int32_t TFinanceDataDetail::BetweenYears() const {
    std::string y, q;
    bool estimated = false;
    if (!GetDateText(y, q, estimated)) return -1;
    return std::abs(DecodeDateTime(Now()).Year - StrToInt(y));
}

// Tests against 0 rather than for positive values, because a loss is a real figure too.
bool TFinanceDataDetail::IsValid() const {
    return !DateText.empty() && (SalesAmt != 0 || BizProfit != 0 || NetProfit != 0);
}

// The derived percentages, BizProfitCR and IsForecast are not compared.
bool TFinanceDataDetail::IsSame(const TFinanceDataDetail& ADetail) const {
    return Idx == ADetail.Idx && DateText == ADetail.DateText && SameValue(SalesAmt, ADetail.SalesAmt) &&
           SameValue(BizProfit, ADetail.BizProfit) && SameValue(NetProfit, ADetail.NetProfit);
}

void TFinanceDataDetail::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 5) return;
    Idx = JA::I(AJA, 0);
    DateText = JA::S(AJA, 1);
    SalesAmt = JA::D(AJA, 2);
    BizProfit = JA::D(AJA, 3);
    NetProfit = JA::D(AJA, 4);
    if (n >= 6) BizProfitPercnt = JA::D(AJA, 5);
    if (n >= 7) BizProfitCR = JA::D(AJA, 6);
    // Only the low byte decides: 1 is true, 256 is false.
    if (n >= 8) IsForecast = (JA::I64(AJA, 7) & 0xFF) != 0;
    // These come last because they need the fields just read. ExecCalc replaces the percentage
    // taken from position 5 with one worked out from the sales amount.
    ExecCalc();
    UpdateProps();
}

void TFinanceDataDetail::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(Idx);
    AJA.push_back(DateText);
    AJA.push_back(SalesAmt);
    AJA.push_back(BizProfit);
    AJA.push_back(NetProfit);
    AJA.push_back(BizProfitPercnt);
    AJA.push_back(BizProfitCR);
    // Written as the number 1 or 0, not as a JSON boolean, to suit the integer read in FromJA.
    AJA.push_back(int32_t{IsForecast ? 1 : 0});
}

// ---- TFinanceData --------------------------------------------------------------------------------

void TFinanceData::Clear() {
    // PeriodType is not reset here; FromJA sets it right after clearing.
    Values.fill(TFinanceDataDetail());
    FIsIsConsecutiveLoss = false;
}

// Reads [period type, [entries]]. Fewer than 2 elements change nothing; otherwise the old entries
// are dropped before the new ones are read.
void TFinanceData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < 2) return;
    Clear();
    PeriodType = EnumFromOrdinal<TFinanceDataPeriodType>(JA::I64(AJA, 0));
    const TJson& entries = JA::Arr(AJA, 1);
    // A bad entry ends the reading but not the call: the entries before it stay, the later ones
    // remain blank from Clear, and the calculations below still run on what is there. Entries
    // beyond kCount are ignored.
    try {
        const size_t n = std::min(entries.size(), kCount);
        for (size_t i = 0; i < n; ++i) Values[i].FromJA(JA::Arr(entries, i));
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("TFinanceData.FromJA|Exception=%s", {e.what()}, false, true, "Exception");
    }
    CheckConsecutiveLoss();
    ExecCalc();
    // ExecCalc sorts only if IsValid holds; this call puts the entries in order in the other case
    // as well.
    SortArrays();
}

void TFinanceData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(int32_t{Ord(PeriodType)});
    TJson entries = TJson::array();
    // Unused entries are written too, so the inner array has kCount elements whatever the data
    // count is.
    for (const auto& v : Values) entries.push_back(v.ToJA());
    AJA.push_back(std::move(entries));
}

// Counts the used entries from the front and stops at the first empty date, so entries behind a
// gap are not counted.
int32_t TFinanceData::GetDataCount() const {
    int32_t n = 0;
    while (n < static_cast<int32_t>(kCount) && !IsEmptyDateText(Values[static_cast<size_t>(n)].DateText)) ++n;
    return n;
}

void TFinanceData::CheckConsecutiveLoss() {
    // True when none of the first four entries, taken in their present order, shows a BizProfit
    // above 0; exactly 0 counts as a loss. The count check keeps unused entries from passing as
    // losses.
    FIsIsConsecutiveLoss = IsValid() && GetDataCount() >= 4 &&
                           std::all_of(Values.begin(), Values.begin() + 4,
                                       [](const TFinanceDataDetail& v) { return v.BizProfit <= 0; });
}

// Newest first, entries without a date last. Comparing text is enough because the year leads and
// months have two digits: "2024/12", "2024/09", "2023/12". Entries of equal date keep their order,
// and Idx travels with its entry without being renumbered.
void TFinanceData::SortArrays() {
    std::stable_sort(Values.begin(), Values.end(),
                     [](const TFinanceDataDetail& a, const TFinanceDataDetail& b) {
                         // Two blank dates must give false both ways, otherwise the comparison
                         // would not be a valid ordering for the sort.
                         if (a.DateText.empty() || b.DateText.empty())
                             return !a.DateText.empty() && b.DateText.empty();
                         return CompareTextNoCase(a.DateText, b.DateText) > 0;
                     });
}

// Recomputes each entry's percentages and its BizProfitCR, the change in BizProfit against the
// next older entry.
void TFinanceData::ExecCalc() {
    try {
        if (!IsValid()) return;
        // Needed before the loop, which takes Values[i + 1] as the earlier period.
        SortArrays();
        for (size_t i = 0; i < kCount; ++i) {
            TFinanceDataDetail& cur = Values[i];
            cur.ExecCalc();
            // The oldest entry has nothing to be compared with, so its BizProfitCR stays as it
            // was.
            if (i + 1 >= kCount) break;
            const TFinanceDataDetail& prev = Values[i + 1];
            double r = 0;
            if (cur.IsValid() && prev.IsValid()) {
                // A change of sign has no meaningful percentage and gets a marker: 999999 for loss
                // to profit, 999998 for profit to loss. Otherwise the difference is divided by the
                // absolute earlier figure, so that a shrinking loss counts as a gain: -100 to -50
                // gives 50. An earlier figure of 0 leaves 0.
                if (prev.BizProfit < 0 && cur.BizProfit > 0)
                    r = 999999;
                else if (prev.BizProfit > 0 && cur.BizProfit < 0)
                    r = 999998;
                else if (prev.BizProfit != 0)
                    r = TruncToDigits((cur.BizProfit - prev.BizProfit) / std::fabs(prev.BizProfit) * 100.0,
                                      2);
            }
            cur.BizProfitCR = r;
        }
    } catch (...) {
        // the figures are recomputed with the next data
    }
}

void TFinanceData::InsertArrays(const TFinanceDataDetail& ADetail) {
    // Runs from the end down so that each entry is moved before it is overwritten; the last one
    // drops out.
    for (size_t i = kCount - 1; i > 0; --i) {
        Values[i] = Values[i - 1];
        Values[i].Idx = static_cast<int32_t>(i);
    }
    Values[0] = ADetail;
    Values[0].Idx = 0;
    // The new entry went in front, but its date decides where it ends up; its Idx stays 0 wherever
    // that is.
    SortArrays();
}

// Replaces all entries: missing ones become blank, surplus ones are ignored. Idx records the
// position in AArrays, not the place after sorting. The change figures and the loss flag are not
// recomputed here.
void TFinanceData::UpdateArrays(const std::vector<TFinanceDataDetail>& AArrays) {
    try {
        for (size_t i = 0; i < kCount; ++i) {
            Values[i] = i < AArrays.size() ? AArrays[i] : TFinanceDataDetail();
            Values[i].Idx = static_cast<int32_t>(i);
        }
        SortArrays();
    } catch (...) {
        // a failed copy leaves the entries as far as they came
    }
}

// A quick comparison: period type, number of used entries, and the first and last of them. A
// difference only in an entry between goes unnoticed. If either side is not valid the answer is
// false, even for two equal records.
bool TFinanceData::IsSame(const TFinanceData& AData) const {
    if (PeriodType != AData.PeriodType || !IsValid() || !AData.IsValid()) return false;
    const int32_t n = GetDataCount();
    if (n != AData.GetDataCount()) return false;
    const size_t last = static_cast<size_t>(n - 1);
    return Values[0].IsSame(AData.Values[0]) && Values[last].IsSame(AData.Values[last]);
}

// Relies on the sort order, with the newest entry in front; that may be a forecast. A blank entry
// is returned when there are no data.
TFinanceDataDetail TFinanceData::GetLastestValue() const {
    return GetDataCount() > 0 ? Values[0] : TFinanceDataDetail();
}

// Walks from the newest entry and returns the first that is not a forecast, or a blank one if all
// are forecasts.
TFinanceDataDetail TFinanceData::GetLastestIssuedValue() const {
    for (const auto& v : Values)
        if (!v.IsForecast) return v;
    return TFinanceDataDetail();
}

void TFinanceData::Debug(const std::string&, const std::string&) const {}

}  // namespace varnok
