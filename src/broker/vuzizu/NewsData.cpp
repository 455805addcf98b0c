/*
 * Keeps news per stock code in one JSON object that maps each code to an array. Add builds a news
 * object, makes room in the code's array and puts it at the front or the back, while the readers
 * copy an array out under its code. Add returns a reference into the array, so a caller takes what
 * it needs before that list changes again.
 */
#include "broker/vuzizu/NewsData.h"

#include <QDateTime>
#include <QString>

#include "foundation/Core.h"
#include "foundation/ProcessContext.h"

namespace varnok::vuzizu {

namespace {

std::string Trimmed(const std::string& A) {
    return QString::fromStdString(A).trimmed().toStdString();
}

// The news date and time as one value; 0 when the texts do not form one.
TDateTime NewsDateTime(const std::string& ADate, const std::string& ATime) {
    // The lengths are checked first because substr throws when its start lies past the end. Longer
    // texts pass and their extra characters are ignored.
    if (ADate.size() < 8 || ATime.size() < 6) return 0;
    const QString text = QString::fromStdString(ADate.substr(0, 4) + "-" + ADate.substr(4, 2) + "-" +
                                                ADate.substr(6, 2) + " " + ATime.substr(0, 2) + ":" +
                                                ATime.substr(2, 2) + ":" + ATime.substr(4, 2));
    const QDateTime dt = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
    // Catches texts of the right length that name no real moment, such as month 13.
    if (!dt.isValid()) return 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

}  // namespace

TNewsData& NewsData() {
    return ContextOwned<TNewsData>();
}

const TJson& TNewsData::Add(bool AAddFirst, const std::string& ADateText, const std::string& ATimeText,
                            const std::string& AStockCode, const std::string& AStockName,
                            const std::string& ATitle, const std::string& APressName, uint16_t AShKind) {
    (void)AStockName;
    // A time before ten o'clock arrives without its leading zero.
    const std::string time = ATimeText.size() == 5 ? "0" + ATimeText : ATimeText;
    std::string title = Trimmed(ATitle);
    if (!title.empty() && title.back() == '?') title.pop_back();
    TJson news = TJson::object();
    news["z"] = NewsDateTime(ADateText, time);
    news["d"] = ADateText;
    // The time is kept as it arrived; only "z" is built from the padded one, so "93015" stays in
    // "t" while "z" is computed from "093015".
    news["t"] = ATimeText;
    news["#"] = AStockCode;
    news["s"] = title;
    news["p"] = Trimmed(APressName);
    news["k"] = AShKind;
    // A code seen for the first time yields a null value here, which the next line turns into an
    // array.
    TJson& list = FJO[AStockCode];
    if (!list.is_array()) list = TJson::array();
    // Room is made before the insert, so a full stock list goes from 20 to 19 and back to 20. The
    // last entry goes in either case, also when the new one is appended.
    if (!list.empty() && list.size() >= CapOf(AStockCode)) list.erase(list.end() - 1);
    if (AAddFirst) {
        list.insert(list.begin(), std::move(news));
        return list.front();
    }
    list.push_back(std::move(news));
    return list.back();
}

void TNewsData::Clear(const std::string& AStockCode) {
    // The check keeps a clear of an unknown code from creating an entry for it.
    if (FJO.contains(AStockCode)) FJO[AStockCode] = TJson::array();
}

void TNewsData::Clear() {
    FJO = TJson::object();
}

void TNewsData::GetNewsJO(const std::string& AStockCode, TJson* AResultJO) const {
    if (!AResultJO) return;
    auto it = FJO.find(AStockCode);
    (*AResultJO)[AStockCode] = it == FJO.end() ? TJson::array() : *it;
}

std::string TNewsData::GetNewsJson(const std::string& AStockCode) const {
    TJson out = TJson::object();
    GetNewsJO(AStockCode, &out);
    return JsonToText(out);
}

}  // namespace varnok::vuzizu
