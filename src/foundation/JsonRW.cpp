#include "foundation/JsonRW.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/JsonQuick.h"
#include "foundation/LogExcerpt.h"

namespace varnok {

namespace {

[[noreturn]] void Fail(const char* AWanted, const TJson& AValue) {
    throw EJsonConversion(std::string("JSON: cannot read ") + AValue.type_name() + " as " + AWanted);
}

bool TextToInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

bool TextToDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// 0001-01-02 up to the end of 9999-12-30: a date whose text in local time and in UTC is a date of
// the calendar.
bool InCalendar(TDateTime AValue) {
    return std::isfinite(AValue) && AValue >= -693592.0 && AValue < 2958465.0;
}

int64_t TruncToInt64(double d, const TJson& v) {
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        Fail("a 64-bit integer", v);
    return static_cast<int64_t>(d);
}

// The whole-number value of any scalar, in 64 bits (unsigned values above INT64_MAX wrap, as the
// document model's signed reader does).
int64_t ToInt64Impl(const TJson& v) {
    switch (v.type()) {
        case TJson::value_t::null:
            return 0;
        case TJson::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case TJson::value_t::number_integer:
            return v.get<int64_t>();
        case TJson::value_t::number_unsigned:
            return static_cast<int64_t>(v.get<uint64_t>());
        case TJson::value_t::number_float:
            return TruncToInt64(v.get<double>(), v);
        case TJson::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            int64_t i;
            if (TextToInt64(s, i)) return i;
            double d;
            if (TextToDouble(s, d)) return TruncToInt64(d, v);
            throw EJsonConversion("JSON: the text \"" + s + "\" is not a number");
        }
        default:
            Fail("a number", v);
    }
}

}  // namespace

int32_t JsonToInt(const TJson& AValue) {
    return static_cast<int32_t>(ToInt64Impl(AValue));
}

int64_t JsonToInt64(const TJson& AValue) {
    return ToInt64Impl(AValue);
}

uint32_t JsonToUInt(const TJson& AValue) {
    return static_cast<uint32_t>(ToInt64Impl(AValue));
}

uint64_t JsonToUInt64(const TJson& AValue) {
    if (AValue.is_number_unsigned()) return AValue.get<uint64_t>();
    if (AValue.is_number_float()) {
        const double d = AValue.get<double>();
        if (d >= 0 && d < 1.8446744073709552e19) return static_cast<uint64_t>(d);
    }
    if (AValue.is_string()) {
        const auto& s = AValue.get_ref<const std::string&>();
        if (!s.empty() && s[0] != '-') {
            errno = 0;
            char* end = nullptr;
            const unsigned long long u = std::strtoull(s.c_str(), &end, 10);
            if (errno == 0 && end == s.c_str() + s.size()) return u;
        }
    }
    return static_cast<uint64_t>(ToInt64Impl(AValue));
}

double JsonToFloat(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return 0.0;
        case TJson::value_t::boolean:
            return AValue.get<bool>() ? 1.0 : 0.0;
        case TJson::value_t::number_integer:
            return static_cast<double>(AValue.get<int64_t>());
        case TJson::value_t::number_unsigned:
            return static_cast<double>(AValue.get<uint64_t>());
        case TJson::value_t::number_float:
            return AValue.get<double>();
        case TJson::value_t::string: {
            double d;
            if (TextToDouble(AValue.get_ref<const std::string&>(), d)) return d;
            throw EJsonConversion("JSON: the text \"" + AValue.get<std::string>() + "\" is not a number");
        }
        default:
            Fail("a number", AValue);
    }
}

bool JsonToBool(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return false;
        case TJson::value_t::boolean:
            return AValue.get<bool>();
        case TJson::value_t::number_integer:
            return AValue.get<int64_t>() != 0;
        case TJson::value_t::number_unsigned:
            return AValue.get<uint64_t>() != 0;
        case TJson::value_t::number_float:
            return AValue.get<double>() != 0.0;
        case TJson::value_t::string:
            return AValue.get_ref<const std::string&>() == "true";
        default:
            Fail("a Boolean", AValue);
    }
}

std::string JsonToString(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return {};
        case TJson::value_t::string:
            return AValue.get<std::string>();
        case TJson::value_t::boolean:
            return AValue.get<bool>() ? "true" : "false";
        case TJson::value_t::number_integer:
        case TJson::value_t::number_unsigned:
        case TJson::value_t::number_float:
            return AValue.dump();
        default:
            Fail("a text", AValue);
    }
}

TDateTime JsonToDateTime(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return 0.0;
        case TJson::value_t::number_integer:
        case TJson::value_t::number_unsigned:
        case TJson::value_t::number_float: {
            const TDateTime dt = JsonToFloat(AValue);
            if (!InCalendar(dt))
                throw EJsonConversion("JSON: the date-time " + AValue.dump() + " is outside the calendar");
            return dt;
        }
        case TJson::value_t::string: {
            const auto& s = AValue.get_ref<const std::string&>();
            if (s.empty()) return 0.0;
            TDateTime dt;
            if (TryISO8601ToDateTime(s, dt) && InCalendar(dt)) return dt;
            throw EJsonConversion("JSON: the text \"" + s + "\" is not a date-time");
        }
        default:
            Fail("a date-time", AValue);
    }
}

TJson DateTimeToJson(TDateTime AValue) {
    // Outside the calendar no text names the date: the serial is kept as it is, and refused when read.
    if (!InCalendar(AValue)) return std::isfinite(AValue) ? TJson(AValue) : TJson();
    return DateTimeToISO8601UTC(AValue);
}

namespace {

// What the first pass over a text tells before any value is built. Brackets and commas inside strings do
// not count; a malformed text is left to the readers. The pass tests little else: it runs over every
// frame, and the narrow frames the servers send all day pay for each test it makes.
struct TTextScan {
    // The offset at which the text opens its (kMaxJsonDepth + 1)-th nested level, or npos.
    size_t TooDeepAt = std::string::npos;
    // The offset at which the pass counted the text's (kMaxJsonValues + 1)-th value, or npos.
    size_t TooWideAt = std::string::npos;
    // The text opens an object somewhere.
    bool HasObject = false;

    bool Passed() const { return TooDeepAt == std::string::npos && TooWideAt == std::string::npos; }
};

TTextScan ScanText(const std::string& AText) {
    TTextScan result;
    size_t depth = 0;
    // The values counted: the first of each array or object that holds one, and one more at each comma
    // (a malformed text's count is only a number the readers never reach).
    size_t values = 0;
    bool inString = false;
    bool opened = false;  // a bracket was opened and nothing but blanks came after it yet
    for (size_t i = 0; i < AText.size(); ++i) {
        const char ch = AText[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (opened) {
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
            opened = false;
            if (ch != ']' && ch != '}' && ++values > kMaxJsonValues) {
                result.TooWideAt = i;
                return result;
            }
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == ',') {
            if (++values > kMaxJsonValues) {
                result.TooWideAt = i;
                return result;
            }
        } else if (ch == '[' || ch == '{') {
            result.HasObject |= ch == '{';
            if (++depth > kMaxJsonDepth) {
                result.TooDeepAt = i;
                return result;
            }
            opened = true;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return result;
}

bool StartsValue(char ACh) {
    return ACh == '"' || ACh == '{' || ACh == '[' || ACh == '-' || (ACh >= '0' && ACh <= '9') || ACh == 't' ||
           ACh == 'f' || ACh == 'n';
}

// Room for the members of each object of a text whose depth is within the bound, in the order of their
// opening braces, made before the first member is added so that a wide object is not moved as it grows:
// the members that stand as members, a key, its colon and the start of a value. Colons and commas alone
// count nothing, so a malformed text cannot make a reader reserve room it would not fill if the text
// were well formed: each member counted holds at least five of its bytes. Only a hint, which a reader
// grows past.
std::vector<uint32_t> CountObjectRoom(const std::string& AText) {
    std::vector<uint32_t> room;
    constexpr uint32_t kArray = std::numeric_limits<uint32_t>::max();
    // Where a level stands: waiting for a key, in it, after it, after its colon, or anywhere else.
    enum class TAt : uint8_t { Key, InKey, AfterKey, AfterColon, Other };
    struct TLevel {
        uint32_t Object;  // the object's place in room, or kArray
        TAt At;
    };
    TLevel levels[kMaxJsonDepth + 1];  // [depth], from 1 on
    levels[0] = {kArray, TAt::Other};
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < AText.size(); ++i) {
        const char ch = AText[i];
        TLevel& level = levels[depth];
        if (inString) {
            if (ch == '\\') {
                ++i;
            } else if (ch == '"') {
                inString = false;
                if (level.At == TAt::InKey) level.At = TAt::AfterKey;
            }
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
        if (level.At == TAt::AfterColon) {
            if (StartsValue(ch)) ++room[level.Object];
            level.At = TAt::Other;
        }
        switch (ch) {
            case '"':
                inString = true;
                if (level.At == TAt::Key) level.At = TAt::InKey;
                break;
            case ':':
                level.At = level.At == TAt::AfterKey ? TAt::AfterColon : TAt::Other;
                break;
            case ',':
                level.At = level.Object == kArray ? TAt::Other : TAt::Key;
                break;
            case '{':
            case '[':
                if (depth == kMaxJsonDepth) return room;
                if (ch == '{') {
                    levels[++depth] = {static_cast<uint32_t>(room.size()), TAt::Key};
                    room.push_back(0);
                } else {
                    levels[++depth] = {kArray, TAt::Other};
                }
                break;
            case '}':
            case ']':
                if (depth > 0) --depth;
                break;
            default:
                level.At = TAt::Other;
        }
    }
    return room;
}

// The words of the refusal of a text the first pass did not let through.
std::string RefusalOf(const TTextScan& AScan) {
    if (AScan.TooDeepAt != std::string::npos)
        return "JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " +
               std::to_string(AScan.TooDeepAt + 1);
    return "JSON: more than " + std::to_string(kMaxJsonValues) + " values at byte " +
           std::to_string(AScan.TooWideAt + 1);
}

// Appends the compact text of a string, of no more than its first ALimit bytes; false when cut, and
// then without the closing quote, so that what is shown is the head of the whole text.
bool AppendQuoted(const std::string& AText, std::string& AOut, size_t ALimit) {
    if (AText.size() <= ALimit) {
        AOut += TJson(AText).dump(-1, ' ', false, TJson::error_handler_t::replace);
        return true;
    }
    std::string quoted = TJson(AText.substr(0, Utf8HeadLength(AText, ALimit)))
                             .dump(-1, ' ', false, TJson::error_handler_t::replace);
    quoted.pop_back();
    AOut += quoted;
    return false;
}

// Appends AValue's compact text to AOut until AOut holds ALimit characters; false once cut.
bool AppendExcerpt(const TJson& AValue, std::string& AOut, size_t ALimit) {
    if (AOut.size() >= ALimit) return false;
    if (AValue.is_array() || AValue.is_object()) {
        const bool isObject = AValue.is_object();
        AOut += isObject ? '{' : '[';
        bool first = true;
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (!first) AOut += ',';
            first = false;
            if (isObject) {
                if (!AppendQuoted(it.key(), AOut, ALimit)) return false;
                AOut += ':';
            }
            // Each level writes a bracket before it goes down, so the recursion is bounded by ALimit.
            if (!AppendExcerpt(it.value(), AOut, ALimit)) return false;
        }
        AOut += isObject ? '}' : ']';
    } else if (AValue.is_string()) {
        if (!AppendQuoted(AValue.get_ref<const std::string&>(), AOut, ALimit)) return false;
    } else {
        AOut += AValue.dump(-1, ' ', false, TJson::error_handler_t::replace);
    }
    return AOut.size() <= ALimit;
}

// Up to this many members, an object is searched for a repeated key member by member; beyond it, in a
// table by the keys' hashes.
constexpr size_t kFewMembers = 16;

// Whether a key of AMembers may come twice: false only when none does. Beyond kFewMembers, a table of
// the members by the hashes of their keys; keys whose hashes collide by design would make each look
// long, and past its budget of probes the table says "may" and leaves the answer to the sort.
bool MayRepeatKeys(const TJson::object_t::Container& AMembers) {
    const size_t count = AMembers.size();
    if (count <= kFewMembers) {
        for (size_t i = 1; i < count; ++i)
            for (size_t j = 0; j < i; ++j)
                if (AMembers[i].first == AMembers[j].first) return true;
        return false;
    }
    if (count >= std::numeric_limits<uint32_t>::max()) return true;
    struct TSlot {
        uint32_t Tag;    // the upper half of the key's hash
        uint32_t Place;  // the member's position + 1; 0 for a free slot
    };
    size_t size = 1;
    while (size < 2 * count) size <<= 1;
    std::vector<TSlot> table(size);
    size_t budget = 8 * count;
    for (size_t i = 0; i < count; ++i) {
        const size_t hash = std::hash<std::string>{}(AMembers[i].first);
        const auto tag = static_cast<uint32_t>(hash >> 32);
        for (size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
            TSlot& slot = table[at];
            if (slot.Place == 0) {
                slot = {tag, static_cast<uint32_t>(i + 1)};
                break;
            }
            if (budget-- == 0) return true;
            if (slot.Tag == tag && AMembers[slot.Place - 1].first == AMembers[i].first) return true;
        }
    }
    return false;
}

// The document model's own reader gives a repeated key its first place and its last value. Our readers
// add each member at the end without looking for its key among those before it (that search made an
// object of n members cost n²/2 key comparisons: a frame of 1.5 MB held the main loop for most of a
// minute) and settle repeated keys here once the object is closed: in linear time where no key
// repeats, in O(n log n) at worst.
void SettleRepeatedKeys(TJson::object_t& AObject) {
    // By position: the object's own [] takes a key.
    auto& members = static_cast<TJson::object_t::Container&>(AObject);
    if (!MayRepeatKeys(members)) return;
    const size_t count = members.size();
    struct TKeyRef {
        size_t Hash;
        size_t Index;
    };
    std::vector<TKeyRef> refs(count);
    for (size_t i = 0; i < count; ++i) refs[i] = {std::hash<std::string>{}(members[i].first), i};
    // Hashes first, so that keys are compared only where hashes are equal; equal keys in their order.
    std::sort(refs.begin(), refs.end(), [&members](const TKeyRef& A, const TKeyRef& B) {
        if (A.Hash != B.Hash) return A.Hash < B.Hash;
        if (const int order = members[A.Index].first.compare(members[B.Index].first)) return order < 0;
        return A.Index < B.Index;
    });
    constexpr size_t kDropped = std::numeric_limits<size_t>::max();
    std::vector<size_t> valueFrom;  // per member: the member whose value it takes, or kDropped
    for (size_t run = 0; run < count;) {
        const TKeyRef& head = refs[run];
        size_t end = run + 1;
        while (end < count && refs[end].Hash == head.Hash &&
               members[refs[end].Index].first == members[head.Index].first)
            ++end;
        if (end - run > 1) {
            if (valueFrom.empty()) {
                valueFrom.resize(count);
                for (size_t i = 0; i < count; ++i) valueFrom[i] = i;
            }
            valueFrom[head.Index] = refs[end - 1].Index;
            for (size_t i = run + 1; i < end; ++i) valueFrom[refs[i].Index] = kDropped;
        }
        run = end;
    }
    if (valueFrom.empty()) return;
    // Settled in place, each kept member at the next place in turn: a member's value comes from its
    // key's last place, never before its own, so no value is taken before it is read. Keys are const in
    // the members: a member that moves is made anew at its place (its key copied first, so that nothing
    // can fail once the place is emptied), and the places left over at the end go.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (valueFrom[i] == kDropped) continue;
        if (kept == i) {
            if (valueFrom[i] != i) members[i].second = std::move(members[valueFrom[i]].second);
        } else {
            std::string key = members[i].first;
            TJson value = std::move(members[valueFrom[i]].second);
            std::destroy_at(&members[kept]);
            std::construct_at(&members[kept], std::move(key), std::move(value));
        }
        ++kept;
    }
    while (members.size() > kept) members.pop_back();
}

// An empty object with room for ARoom members.
TJson ObjectWithRoom(size_t ARoom) {
    TJson object = TJson::object();
    static_cast<TJson::object_t::Container&>(object.get_ref<TJson::object_t&>()).reserve(ARoom);
    return object;
}

// Adds a member named AKey at the end of AMembers and gives its value. Every reader makes an object with
// room for exactly the members its text holds, so the members are built once where they stay; only a
// text the first pass did not count (one it refused, or a malformed one that names a key without a value)
// runs past the room. There the vector is grown here: grown by itself, it would copy every member, value
// and all, at each step (its key is const, so the pair has no move that cannot throw); here the keys are
// copied and the values moved, so that such a text still costs time linear in its width.
TJson& AppendMember(TJson::object_t::Container& AMembers, std::string&& AKey) {
    if (AMembers.size() == AMembers.capacity()) {
        TJson::object_t::Container grown;
        grown.reserve(std::max<size_t>(4, 2 * AMembers.size()));
        for (auto& member : AMembers) grown.emplace_back(member.first, std::move(member.second));
        AMembers.swap(grown);
    }
    return AMembers.emplace_back(std::move(AKey), nullptr).second;
}

// The room of the objects of a text, in the order of their opening braces, as a reader takes them.
class TObjectRooms {
  public:
    explicit TObjectRooms(const std::vector<uint32_t>* ARoom) : FRoom(ARoom) {}
    // An empty object with the room of the next object of the text (none without a hint).
    TJson Next() {
        const size_t at = FNext++;
        return ObjectWithRoom(FRoom && at < FRoom->size() ? (*FRoom)[at] : 0);
    }

  private:
    const std::vector<uint32_t>* FRoom;
    size_t FNext = 0;
};

// A reader for the texts the servers send all day (compact arrays of numbers and short strings): one
// pass over the bytes, building the document directly, with none of the general parser's per-character
// bookkeeping. It accepts exactly what the general parser accepts and builds the same values; whatever
// it is not sure of (a \u escape, a number it would have to round twice, any error) it leaves to the
// general parser, which then also words the error. It reads into the value it is given: an array or a
// string already there is refilled in its own memory, so that like frames read one after another into
// one value cost no allocation once the first is read.
class TQuickReader {
  public:
    TQuickReader(const std::string& AText, const std::vector<uint32_t>* ARoom)
        : FPos(AText.data()), FEnd(AText.data() + AText.size()), FRooms(ARoom) {
        // The general parser skips a UTF-8 byte-order mark.
        if (FEnd - FPos >= 3 && static_cast<unsigned char>(FPos[0]) == 0xEF &&
            static_cast<unsigned char>(FPos[1]) == 0xBB && static_cast<unsigned char>(FPos[2]) == 0xBF)
            FPos += 3;
    }

    bool Read(TJson& AResult) {
        SkipBlanks();
        if (!Value(AResult, 0)) return false;
        SkipBlanks();
        return FPos == FEnd;
    }

  private:
    void SkipBlanks() {
        while (FPos < FEnd && (*FPos == ' ' || *FPos == '\t' || *FPos == '\n' || *FPos == '\r')) ++FPos;
    }

    bool Literal(const char* AWord, size_t ALength) {
        if (static_cast<size_t>(FEnd - FPos) < ALength || std::memcmp(FPos, AWord, ALength) != 0)
            return false;
        FPos += ALength;
        return true;
    }

    bool Value(TJson& AOut, size_t ADepth) {
        if (FPos >= FEnd) return false;
        switch (*FPos) {
            case '[':
                return Array(AOut, ADepth + 1);
            case '{':
                return Object(AOut, ADepth + 1);
            case '"': {
                if (AOut.is_string()) {
                    auto& text = AOut.get_ref<std::string&>();
                    text.clear();
                    return String(text);
                }
                std::string text;
                if (!String(text)) return false;
                AOut = std::move(text);
                return true;
            }
            case 't':
                if (!Literal("true", 4)) return false;
                Set(AOut, true);
                return true;
            case 'f':
                if (!Literal("false", 5)) return false;
                Set(AOut, false);
                return true;
            case 'n':
                if (!Literal("null", 4)) return false;
                AOut = nullptr;
                return true;
            default:
                return Number(AOut);
        }
    }

    bool Array(TJson& AOut, size_t ADepth) {
        if (ADepth > kMaxJsonDepth) return false;
        ++FPos;
        if (!AOut.is_array()) AOut = TJson::array();
        auto& items = AOut.get_ref<TJson::array_t&>();
        size_t count = 0;  // the elements read; those of the earlier value past them go at the end
        SkipBlanks();
        if (FPos < FEnd && *FPos == ']') {
            ++FPos;
            items.clear();
            return true;
        }
        for (;;) {
            SkipBlanks();
            if (count == items.size()) items.emplace_back();
            if (!Value(items[count++], ADepth)) return false;
            SkipBlanks();
            if (FPos >= FEnd) return false;
            if (*FPos == ',') {
                ++FPos;
                continue;
            }
            if (*FPos != ']') return false;
            ++FPos;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
            return true;
        }
    }

    bool Object(TJson& AOut, size_t ADepth) {
        if (ADepth > kMaxJsonDepth) return false;
        ++FPos;
        AOut = FRooms.Next();
        auto& members = static_cast<TJson::object_t::Container&>(AOut.get_ref<TJson::object_t&>());
        SkipBlanks();
        if (FPos < FEnd && *FPos == '}') {
            ++FPos;
            return true;
        }
        for (;;) {
            SkipBlanks();
            std::string key;
            if (FPos >= FEnd || *FPos != '"' || !String(key)) return false;
            SkipBlanks();
            if (FPos >= FEnd || *FPos != ':') return false;
            ++FPos;
            SkipBlanks();
            if (!Value(AppendMember(members, std::move(key)), ADepth)) return false;
            SkipBlanks();
            if (FPos >= FEnd) return false;
            if (*FPos == ',') {
                ++FPos;
                continue;
            }
            if (*FPos != '}') return false;
            ++FPos;
            SettleRepeatedKeys(AOut.get_ref<TJson::object_t&>());
            return true;
        }
    }

    // Continuation bytes of a UTF-8 sequence: ACount of them, the first within [AFirstLo, AFirstHi].
    bool Continuation(int ACount, unsigned char AFirstLo, unsigned char AFirstHi) {
        if (FEnd - FPos < ACount) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(FPos);
        if (p[0] < AFirstLo || p[0] > AFirstHi) return false;
        for (int i = 1; i < ACount; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        FPos += ACount;
        return true;
    }

    bool String(std::string& AOut) {
        ++FPos;  // the opening quote
        const char* runStart = FPos;
        for (;;) {
            if (FPos >= FEnd) return false;
            const auto ch = static_cast<unsigned char>(*FPos);
            if (ch == '"') {
                AOut.append(runStart, FPos);
                ++FPos;
                return true;
            }
            if (ch < 0x20) return false;
            if (ch < 0x80 && ch != '\\') {
                ++FPos;
                continue;
            }
            if (ch == '\\') {
                AOut.append(runStart, FPos);
                if (FEnd - FPos < 2) return false;
                switch (FPos[1]) {
                    case '"':
                        AOut += '"';
                        break;
                    case '\\':
                        AOut += '\\';
                        break;
                    case '/':
                        AOut += '/';
                        break;
                    case 'b':
                        AOut += '\b';
                        break;
                    case 'f':
                        AOut += '\f';
                        break;
                    case 'n':
                        AOut += '\n';
                        break;
                    case 'r':
                        AOut += '\r';
                        break;
                    case 't':
                        AOut += '\t';
                        break;
                    default:
                        return false;  // \u (and anything else) is the general parser's
                }
                FPos += 2;
                runStart = FPos;
                continue;
            }
            // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
            ++FPos;
            bool ok;
            if (ch >= 0xC2 && ch <= 0xDF)
                ok = Continuation(1, 0x80, 0xBF);
            else if (ch == 0xE0)
                ok = Continuation(2, 0xA0, 0xBF);
            else if ((ch >= 0xE1 && ch <= 0xEC) || ch == 0xEE || ch == 0xEF)
                ok = Continuation(2, 0x80, 0xBF);
            else if (ch == 0xED)
                ok = Continuation(2, 0x80, 0x9F);
            else if (ch == 0xF0)
                ok = Continuation(3, 0x90, 0xBF);
            else if (ch >= 0xF1 && ch <= 0xF3)
                ok = Continuation(3, 0x80, 0xBF);
            else if (ch == 0xF4)
                ok = Continuation(3, 0x80, 0x8F);
            else
                ok = false;
            if (!ok) return false;
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // JSON's number grammar. An integer becomes an unsigned number, or a signed one with its minus, as
    // with the general parser; one out of their range, and any number with a fraction or an exponent,
    // is left to the general parser unless it is a plain decimal that converts exactly.
    bool Number(TJson& AOut) {
        const char* start = FPos;
        const bool negative = *FPos == '-';
        if (negative) ++FPos;
        if (FPos >= FEnd || !IsDigit(*FPos)) return false;
        if (*FPos == '0') {
            ++FPos;
        } else {
            while (FPos < FEnd && IsDigit(*FPos)) ++FPos;
        }
        const char* intEnd = FPos;
        bool isFloat = false;
        if (FPos < FEnd && *FPos == '.') {
            ++FPos;
            if (FPos >= FEnd || !IsDigit(*FPos)) return false;
            while (FPos < FEnd && IsDigit(*FPos)) ++FPos;
            isFloat = true;
        }
        if (FPos < FEnd && (*FPos == 'e' || *FPos == 'E')) {
            ++FPos;
            if (FPos < FEnd && (*FPos == '+' || *FPos == '-')) ++FPos;
            if (FPos >= FEnd || !IsDigit(*FPos)) return false;
            while (FPos < FEnd && IsDigit(*FPos)) ++FPos;
            isFloat = true;
        }
        if (!isFloat) {
            const char* digits = negative ? start + 1 : start;
            if (intEnd - digits > 18) return false;  // may not fit: the general parser decides
            uint64_t v = 0;
            for (const char* p = digits; p < intEnd; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
            if (negative)
                Set(AOut, -static_cast<int64_t>(v));
            else
                Set(AOut, v);
            return true;
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(start, FPos, v);
        if (ec != std::errc() || end != FPos || !std::isfinite(v)) return false;
        Set(AOut, v);
        return true;
    }

    // AOut = AValue, written in place when AOut holds a value of that very kind already (as a frame read
    // into the one before it mostly finds its numbers): no value built, swapped in and destroyed.
    template <class N>
    static void Set(TJson& AOut, N AValue) {
        constexpr TJson::value_t kind = std::is_same_v<N, bool>       ? TJson::value_t::boolean
                                        : std::is_same_v<N, uint64_t> ? TJson::value_t::number_unsigned
                                        : std::is_same_v<N, int64_t>  ? TJson::value_t::number_integer
                                                                      : TJson::value_t::number_float;
        if (AOut.type() == kind)
            AOut.get_ref<N&>() = AValue;
        else
            AOut = AValue;
    }

    const char* FPos;
    const char* FEnd;
    TObjectRooms FRooms;
};

// The quick reader into AValue itself; what it holds after a false is not to be used.
bool ReadQuickInto(const std::string& AText, const std::vector<uint32_t>* ARoom, TJson& AValue) {
    try {
        TQuickReader reader(AText, ARoom);
        return reader.Read(AValue);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

// The general parser's tree builder for what the quick reader leaves to it, adding members as the quick
// reader does instead of searching for each member's key.
class TTreeBuilder {
  public:
    TTreeBuilder(TJson& ARoot, const std::vector<uint32_t>* ARoom) : FRoot(ARoot), FRooms(ARoom) {}

    bool null() { return Scalar(nullptr); }
    bool boolean(bool AValue) { return Scalar(AValue); }
    bool number_integer(TJson::number_integer_t AValue) { return Scalar(AValue); }
    bool number_unsigned(TJson::number_unsigned_t AValue) { return Scalar(AValue); }
    bool number_float(TJson::number_float_t AValue, const std::string&) { return Scalar(AValue); }
    bool string(std::string& AValue) { return Scalar(AValue); }
    bool binary(TJson::binary_t& AValue) { return Scalar(TJson::binary(AValue)); }
    bool start_object(std::size_t) {
        FOpen.push_back(&Put(FRooms.Next()));
        return true;
    }
    bool key(std::string& AKey) {
        auto& members = static_cast<TJson::object_t::Container&>(FOpen.back()->get_ref<TJson::object_t&>());
        FMember = &AppendMember(members, std::string(AKey));
        return true;
    }
    bool end_object() {
        SettleRepeatedKeys(FOpen.back()->get_ref<TJson::object_t&>());
        FOpen.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        FOpen.push_back(&Put(TJson::array()));
        return true;
    }
    bool end_array() {
        FOpen.pop_back();
        return true;
    }
    template <class E>
    bool parse_error(std::size_t, const std::string&, const E& AError) {
        FError = AError.what();
        return false;
    }

    // The parser's words for the first error, empty while there was none.
    const std::string& Error() const { return FError; }

  private:
    template <class V>
    bool Scalar(V&& AValue) {
        Put(std::forward<V>(AValue));
        return true;
    }

    // A value goes where the parser is: the root, the end of the open array, or the member just named.
    template <class V>
    TJson& Put(V&& AValue) {
        if (FOpen.empty()) {
            FRoot = std::forward<V>(AValue);
            return FRoot;
        }
        if (FOpen.back()->is_array())
            return FOpen.back()->get_ref<TJson::array_t&>().emplace_back(std::forward<V>(AValue));
        *FMember = std::forward<V>(AValue);
        return *FMember;
    }

    TJson& FRoot;
    TObjectRooms FRooms;
    // The arrays and objects not yet closed, innermost last: each is the last value of the one before,
    // which takes nothing more while it is open, so none of them moves.
    std::vector<TJson*> FOpen;
    TJson* FMember = nullptr;
    std::string FError;
};

// The general parser through TTreeBuilder: true with the document in AResult, false with the parser's
// words in AError.
bool ReadGeneral(const std::string& AText, const std::vector<uint32_t>* ARoom, TJson& AResult,
                 std::string& AError) {
    TJson value;
    TTreeBuilder builder(value, ARoom);
    bool read = false;
    try {
        read = TJson::sax_parse(AText, &builder);
        AError = builder.Error();
    } catch (const TJson::exception& e) {
        AError = e.what();
    }
    if (!read) return false;
    AResult = std::move(value);
    return true;
}

// The room of a text's objects, counted only where it has one: a text of arrays alone (the frames the
// servers send all day) is not walked again.
std::vector<uint32_t> ObjectRoomOf(const std::string& AText, const TTextScan& AScan) {
    return AScan.HasObject ? CountObjectRoom(AText) : std::vector<uint32_t>();
}

}  // namespace

bool ParseJsonQuick(const std::string& AText, TJson& AResult) {
    // With the room of its objects as the other readers have it, so that it builds them as they do.
    const std::vector<uint32_t> room = ObjectRoomOf(AText, ScanText(AText));
    TJson value;
    if (!ReadQuickInto(AText, &room, value)) return false;
    AResult = std::move(value);
    return true;
}

TJson ParseJson(const std::string& AText) {
    TJson value;
    ParseJsonInto(AText, value);
    return value;
}

void ParseJsonInto(const std::string& AText, TJson& AValue) {
    const TTextScan scan = ScanText(AText);
    if (!scan.Passed()) {
        AValue = nullptr;
        throw EJsonConversion(RefusalOf(scan));
    }
    const std::vector<uint32_t> room = ObjectRoomOf(AText, scan);
    if (ReadQuickInto(AText, &room, AValue)) return;
    // What the quick reader built before it gave up goes before the general parser builds its own.
    AValue = nullptr;
    std::string error;
    if (ReadGeneral(AText, &room, AValue, error)) return;
    AValue = nullptr;
    throw EJsonConversion(error);
}

TJson TryParseJson(const std::string& AText) {
    const TTextScan scan = ScanText(AText);
    if (!scan.Passed()) return TJson(TJson::value_t::discarded);
    const std::vector<uint32_t> room = ObjectRoomOf(AText, scan);
    TJson value;
    if (ReadQuickInto(AText, &room, value)) return value;
    value = nullptr;
    std::string error;
    if (ReadGeneral(AText, &room, value, error)) return value;
    return TJson(TJson::value_t::discarded);
}

std::string JsonExcerpt(const TJson& AValue, size_t AMaxChars) {
    std::string text;
    if (AppendExcerpt(AValue, text, AMaxChars) && text.size() <= AMaxChars) return text;
    // The text is UTF-8 (the writer replaces what is not), so a character boundary is always near.
    text.resize(Utf8HeadLength(text, AMaxChars));
    return text + "...";
}

std::string JsonToText(const TJson& AValue) {
    return AValue.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string JsonToPrettyText(const TJson& AValue) {
    return AValue.dump(2, ' ', false, TJson::error_handler_t::replace);
}

namespace JA {

const TJson& At(const TJson& AArray, size_t AIndex) {
    if (!AArray.is_array()) Fail("an array", AArray);
    if (AIndex >= AArray.size())
        throw EJsonConversion("JSON: position " + std::to_string(AIndex) + " is beyond the array's " +
                              std::to_string(AArray.size()) + " elements");
    return AArray[AIndex];
}

const TJson& Arr(const TJson& A, size_t AIndex) {
    const TJson& v = At(A, AIndex);
    if (!v.is_array()) Fail("an array", v);
    return v;
}

const TJson& Obj(const TJson& A, size_t AIndex) {
    const TJson& v = At(A, AIndex);
    if (!v.is_object()) Fail("an object", v);
    return v;
}

}  // namespace JA

namespace JO {

const TJson* Find(const TJson& AObject, const std::string& AKey) {
    if (!AObject.is_object()) return nullptr;
    const auto it = AObject.find(AKey);
    if (it == AObject.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace JO

}  // namespace varnok
