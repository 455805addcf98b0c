/*
 * Fills a user record from a JSON object and splits its comma-separated expert ids into lists. The
 * id queries all build on ExpIdArray; the sorted one also needs the lookup installed by
 * SetExpertNameLookup and gives an empty list without it. The lookup and the extra data core are
 * obtained through ContextOwned.
 */
#include "foundation/ExtraData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

TExpertNameLookup& ExpertNameLookup() {
    return ContextOwned<TExpertNameLookup>();
}

// The level text as an integer; 0 when it is no integer.
int32_t LevelId(const std::string& AText) {
    int32_t value = 0;
    const char* first = AText.data();
    const char* last = first + AText.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped here.
    if (first < last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12" gives 12, while "12a" stops early and gives 0, as does
    // a number too large for 32 bits.
    return (ec == std::errc() && end == last && first < last) ? value : 0;
}

// Ordinal comparison after folding ASCII letters, so Hangul names sort by their code points.
bool LessIgnoringCase(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char x, char y) {
        // Bytes of Hangul text can be negative as plain char, which tolower does not allow, hence
        // the casts.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void TUserInfoData::FromJO(const TJson& AJO) {
    // Anything but an object leaves the record as it was.
    if (!AJO.is_object()) return;
    UserName = JO::S(AJO, "um");
    UserId = JO::S(AJO, "ui");
    UserPwd = JO::S(AJO, "up");
    UserMobile = JO::S(AJO, "tp");
    UserEmail = JO::S(AJO, "ma");
    RegDate = JO::DT(AJO, "jd");
    // The server sends no memo of its own; the memo has always been read from the name's key.
    UserMemo = JO::S(AJO, "um");
    UserLevel = TUserLevelHelper::FromUserLevelId(LevelId(JO::S(AJO, "ul")));
    Point = JO::I(AJO, "POINT");
    MgrId = JO::S(AJO, "MGR_ID");
    MgrName = JO::S(AJO, "MGR_NM");
    ExpId = JO::S(AJO, "EXP_ID");
    ExpName = JO::S(AJO, "EXP_NM");
    MyRefCd = JO::S(AJO, "MY_REF_CD");
}

bool TUserInfoData::ExistsExpId(const std::string& AExpId) const {
    if (AExpId.empty()) return false;
    const std::vector<std::string> ids = ExpIdArray();
    return std::find(ids.begin(), ids.end(), AExpId) != ids.end();
}

std::vector<std::string> TUserInfoData::ExpIdArray() const {
    std::vector<std::string> ids;
    size_t start = 0;
    // Empty parts are dropped: "12,,7" gives "12" from 0 to 2, nothing at 3, then "7" from 4 to
    // the end at 5; start becomes 6 and the loop ends.
    while (start <= ExpId.size()) {
        size_t comma = ExpId.find(',', start);
        if (comma == std::string::npos) comma = ExpId.size();
        if (comma > start) ids.push_back(ExpId.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

std::string TUserInfoData::FirstExpId() const {
    const std::vector<std::string> ids = ExpIdArray();
    return ids.empty() ? std::string() : ids.front();
}

std::vector<std::string> TUserInfoData::ExpIdArraySortedByExpName() const {
    const TExpertNameLookup& lookup = ExpertNameLookup();
    std::vector<std::pair<std::string, std::string>> experts;  // (name, id)
    if (lookup) {
        for (const std::string& id : ExpIdArray()) {
            // An id the lookup has no name for is left out, so the result can be shorter than
            // ExpIdArray.
            if (std::optional<std::string> name = lookup(id)) experts.emplace_back(std::move(*name), id);
        }
    }
    // A stable sort keeps experts whose names compare equal in the order of ExpId.
    std::stable_sort(experts.begin(), experts.end(),
                     [](const auto& A, const auto& B) { return LessIgnoringCase(A.first, B.first); });
    std::vector<std::string> ids;
    ids.reserve(experts.size());
    for (auto& expert : experts) ids.push_back(std::move(expert.second));
    return ids;
}

void SetExpertNameLookup(TExpertNameLookup ALookup) {
    ExpertNameLookup() = std::move(ALookup);
}

TExtraDataCore& ExtraDataCore() {
    return ContextOwned<TExtraDataCore>();
}

}  // namespace varnok
