/*
 * Loads one JSON object from the settings file, or from its backup when that fails, and copies the
 * known scalar values into typed fields. While the program runs, the fields hold the scalars and
 * the JSON tree holds the sections and unknown members. A save copies the fields back into the
 * tree, turns the tree into text, keeps the previous file as the backup and then replaces the
 * settings file. Setters and section edits therefore change memory only until a save is asked for.
 * Loading has to come before the sections are shaped and the scalars read, as both work on the
 * loaded tree.
 */
#include "foundation/MySettings.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>
#include <variant>
#include <vector>

#include "foundation/FileReplace.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/SettingsCipher.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

// Each pair is a top-level key and its kind: "a" for an array, anything else for an object. The
// constructor gives each of them that shape, so a kind here must agree with the one the accessor
// of the same section passes to Section.
constexpr const char* kSections[][2] = {
    {"Forms", "o"},     {"Controls", "o"},  {"ChartUI", "a"},
    {"Messenger", "o"}, {"OpenForms", "a"}, {"KWFilterStockAlram", "o"},
};
// The spelling is the key stored in existing files and must match the entry in kSections; changing
// it would leave the stored switches unread.
constexpr char kKWFilterStockAlarm[] = "KWFilterStockAlram";
// Not among kSections, so this member is only looked up and never created here.
constexpr char kServers[] = "Servers";

// The most members one object of the settings file keeps. A section the program writes holds one
// member per window kind or channel, far fewer; a longer one (a damaged or hand-made file) is cut, since
// each look-up of a member in it looks through the members before it.
constexpr size_t kMaxSettingsMembers = 4096;

// The text with every object cut after its first kMaxSettingsMembers members; ADropped counts the
// members left out. Strings are passed whole; a malformed text stays malformed for the parser to say.
std::string WithBoundedObjects(const std::string& AText, size_t& ADropped) {
    // One bracket still open at the current position. Commas counts only the commas directly
    // inside it, and only for objects; arrays are not cut.
    struct TLevel {
        bool Object;
        size_t Commas;
    };
    std::vector<TLevel> levels;
    std::string out;
    out.reserve(AText.size());
    bool inString = false;
    size_t skipAt = 0;  // while not 0: the level whose remaining members are left out
    for (size_t i = 0; i < AText.size(); ++i) {
        const char ch = AText[i];
        if (inString) {
            if (!skipAt) out += ch;
            // An escape is consumed together with the character after it, so an escaped quote does
            // not end the string and brackets or commas inside strings are not counted.
            if (ch == '\\' && i + 1 < AText.size()) {
                ++i;
                if (!skipAt) out += AText[i];
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            levels.push_back({ch == '{', 0});
        } else if (ch == ']' || ch == '}') {
            // Tested before the pop, while the level being closed is still counted. Brackets
            // nested in a left-out member sit deeper than skipAt and do not end the skipping.
            if (skipAt != 0 && skipAt == levels.size()) skipAt = 0;  // its close is kept
            if (!levels.empty()) levels.pop_back();
        } else if (ch == ',' && !levels.empty()) {
            // The comma numbered 4096 comes after member 4096, so skipping starts there and that
            // comma is left out too, which leaves no trailing comma. An object of 5000 members has
            // 4999 commas; those from 4096 to 4999 add 904 to ADropped, exactly the members beyond
            // the limit.
            if (skipAt == 0 && levels.back().Object && ++levels.back().Commas >= kMaxSettingsMembers)
                skipAt = levels.size();
            if (skipAt == levels.size()) {
                ++ADropped;
                continue;
            }
        }
        if (!skipAt) out += ch;
    }
    return out;
}

// Cuts oversized objects before parsing, then insists on an object at the top level, since the
// callers index the result by key.
TJson ParseObjectText(const std::string& AText) {
    size_t dropped = 0;
    const std::string bounded = WithBoundedObjects(AText, dropped);
    if (dropped > 0)
        MyDebug().DebugOutput(
            Format("TMySettings|%d members beyond the first %d of one object were not read",
                   {static_cast<int64_t>(dropped), static_cast<int64_t>(kMaxSettingsMembers)}),
            true);
    TJson value = ParseJson(dropped > 0 ? bounded : AText);
    if (!value.is_object()) throw EJsonConversion("the settings file holds no JSON object");
    return value;
}

TJson ParseObjectFile(const std::string& APath) {
    return ParseObjectText(ReadWholeFile(APath));
}

// Applies the same test as loading, so a file counts as readable for the backup decision exactly
// when its text would be accepted at start.
bool ReadsAsObject(const std::string& AText) {
    try {
        ParseObjectText(AText);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool FileReadsAsObject(const std::string& APath) {
    try {
        return ReadsAsObject(ReadWholeFile(APath));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void SetPlaySoundHook(TPlaySoundHook AHook) {
    TSoundPlayerHook::Install(std::move(AHook));
}

// The stored values in the order they are read and first written.
struct TMySettings::TScalarKey {
    const char* Key;
    // A pointer to the member that holds the value; its type selects the conversion in ReadValues
    // and StoreValues.
    std::variant<std::string TMySettings::*, bool TMySettings::*, int TMySettings::*> Field;
    // Must hold the alternative that fits Field: const char* for a string, otherwise the same
    // type. ReadValues fetches it with std::get outside its try block, so a mismatch would throw
    // out of the constructor.
    std::variant<const char*, bool, int> Default;
    // Looked at only for string fields: the tree and the file hold the enciphered text, the field
    // the deciphered one.
    bool Enciphered = false;
};

// The single table behind both reading and storing, so a new scalar needs one row here besides its
// field. The key may differ from the field name, as with "HPriceFilterDup2" and FHPriceFilterDup;
// a renamed key would make the old stored value go unread.
const TMySettings::TScalarKey* TMySettings::ScalarKeys(size_t& ACount) {
    static const TScalarKey keys[] = {
        {"VuzizuUserId", &TMySettings::FVuzizuUserId, ""},
        {"VuzizuUserPwd", &TMySettings::FVuzizuUserPwd, "", true},
        {"VuzizuCertPwd", &TMySettings::FVuzizuCertPwd, "", true},
        {"AutoSaveUserInfo", &TMySettings::FAutoSaveUserInfo, true},
        {"LoginPageIndex", &TMySettings::FLoginPageIndex, 0},
        {"ShowStockInfo", &TMySettings::FShowStockInfo, true},
        {"StockInfoWidth", &TMySettings::FStockInfoWidth, 370},
        {"SPDetailPanelOpened", &TMySettings::FSPDetailPanelOpened, true},
        {"IsTreemapChartFormFulllscreen", &TMySettings::FIsTreemapChartFormFulllscreen, false},
        {"HPriceFilterDup2", &TMySettings::FHPriceFilterDup, true},
        {"ShowKOSPIStockInfo", &TMySettings::FShowKOSPIStockInfo, true},
        {"ShowKOSDAQStockInfo", &TMySettings::FShowKOSDAQStockInfo, true},
        {"LastTorvTradingStockCode", &TMySettings::FLastTorvTradingStockCode, "005930"},
        {"TorvTradingMRUText", &TMySettings::FTorvTradingMRUText, ""},
        {"TorvTradingTopMiddleHidden", &TMySettings::FTorvTradingTopMiddleHidden, false},
        {"TorvTradingTopRightHidden", &TMySettings::FTorvTradingTopRightHidden, false},
        {"TorvTradingTopRightWidth", &TMySettings::FTorvTradingTopRightWidth, 0},
        {"TorvTradingTopMiddleHeight", &TMySettings::FTorvTradingTopMiddleHeight, 0},
        {"StockCode", &TMySettings::FLastStockCode, ""},
        {"OpenApiType", &TMySettings::FOpenApiType, 1},
        {"IsVuzizuUserIdLogin", &TMySettings::FIsVuzizuUserIdLogin, false},
        {"MenubarStayOnTopEnabled", &TMySettings::FMenubarStayOnTopEnabled, true},
        {"LazarusSoundAlarm", &TMySettings::FLazarusSoundAlarm, true},
    };
    ACount = std::size(keys);
    return keys;
}

TMySettings::TMySettings() {
    FFilePath = BaseDir();
    FFileName = FFilePath + ModuleName() + ".settings.json";
    FBackupFileName = FFilePath + ModuleName() + ".backup.json";
    // A save that a kill stopped left its temporary file beside the settings, as large as them.
    RemoveReplaceLeftovers(FFilePath);
    LoadFromFile();
    // Shapes the sections now, so a missing or wrongly typed one is already an empty container
    // before any screen asks for it.
    for (const auto& section : kSections) Section(section[0], section[1][0] == 'a');
    ReadValues();
}

void TMySettings::LoadFromFile() {
    FJO = TJson::object();
    FSource = TSettingsSource::ssNoFile;
    // The error_code overload does not throw on a file system error; such an error counts here as
    // no file.
    std::error_code ec;
    if (!fs::exists(FFileName, ec)) return;
    try {
        FJO = ParseObjectFile(FFileName);
        FSource = TSettingsSource::ssFile;
        return;
    } catch (const std::exception& e) {
        LogException("TMySettings.LoadFromFile", e.what());
        FFileError = e.what();
        FJO = TJson::object();
    }
    // Assumes the worst first; only a backup that parses completely raises the source to ssBackup.
    FSource = TSettingsSource::ssDefaults;
    if (fs::exists(FBackupFileName, ec)) {
        try {
            FJO = ParseObjectFile(FBackupFileName);
            FSource = TSettingsSource::ssBackup;
        } catch (const std::exception& e) {
            LogException("TMySettings.LoadFromFile(backup)", e.what());
            FBackupError = e.what();
            FJO = TJson::object();
        }
    }
    // Logged last because LoadProblem builds its sentence from FSource and both error texts.
    MyDebug().DebugOutput("TMySettings|" + LoadProblem(), true);
}

std::string TMySettings::LoadProblem() const {
    const std::string unread = "the settings file " + FFileName + " could not be read (" + FFileError + ")";
    switch (FSource) {
        case TSettingsSource::ssBackup:
            return unread + "; the program uses its backup " + FBackupFileName +
                   ", and the next save writes the settings file anew";
        case TSettingsSource::ssDefaults:
            // A backup error means a backup was there but did not read; without one, there was no
            // backup to try.
            if (!FBackupError.empty())
                return unread + ", nor its backup " + FBackupFileName + " (" + FBackupError +
                       "); every setting takes its default";
            return unread + " and there is no backup " + FBackupFileName +
                   "; every setting takes its default";
        default:
            return {};
    }
}

TJson& TMySettings::Section(const char* AKey, bool AArray) {
    // Indexing creates a null member when the key is missing, which is why null is replaced
    // without a log line below while a value of another kind is logged first.
    TJson& value = FJO[AKey];
    const bool fits = AArray ? value.is_array() : value.is_object();
    if (!fits) {
        if (!value.is_null())
            MyDebug().DebugOutput(Format("TMySettings|Section=%s|replaced=%s", {AKey, JsonExcerpt(value)}),
                                  true);
        value = AArray ? TJson::array() : TJson::object();
    }
    return value;
}

// Fills each field from the tree. A missing key gets its default written into the tree as well; a
// value that does not convert gives only the field its default, and the tree keeps the stored
// value until StoreValues overwrites it.
void TMySettings::ReadValues() {
    size_t count = 0;
    const TScalarKey* keys = ScalarKeys(count);
    for (size_t i = 0; i < count; ++i) {
        const TScalarKey& k = keys[i];
        if (!FJO.contains(k.Key)) {
            std::visit([&](const auto& d) { FJO[k.Key] = d; }, k.Default);
        }
        const TJson& stored = FJO[k.Key];
        std::visit(
            [&](auto field) {
                using TField = std::remove_reference_t<decltype(this->*field)>;
                // String defaults are kept as const char*, so the alternative to fetch differs
                // from the field type for strings only.
                const TField fallback =
                    std::get<std::conditional_t<std::is_same_v<TField, std::string>, const char*, TField>>(
                        k.Default);
                try {
                    if constexpr (std::is_same_v<TField, std::string>) {
                        this->*field = JsonToString(stored);
                        if (k.Enciphered) this->*field = DecipherSettingText(this->*field);
                    } else if constexpr (std::is_same_v<TField, bool>) {
                        this->*field = JsonToBool(stored);
                    } else {
                        // A number outside the field's range would wrap into another value.
                        const bool tooLarge = stored.is_number_unsigned() &&
                                              stored.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
                        // An unsigned number above INT64_MAX is held at that limit, which then
                        // fails the range check below. A stored StockInfoWidth of 3000000000 fits
                        // 64 bits but exceeds the int maximum of 2147483647, so the field takes
                        // 370.
                        const int64_t wide = tooLarge ? INT64_MAX : JsonToInt64(stored);
                        if (wide < std::numeric_limits<TField>::min() ||
                            wide > std::numeric_limits<TField>::max()) {
                            MyDebug().DebugOutput(
                                Format("TMySettings|%s=%s|out of range", {k.Key, JsonExcerpt(stored)}), true);
                            this->*field = fallback;
                        } else {
                            this->*field = static_cast<TField>(wide);
                        }
                    }
                } catch (const EJsonConversion&) {
                    this->*field = fallback;
                }
            },
            k.Field);
    }
    // A number can fit an int and still name no API type. OpenApiType() casts this field straight
    // to the enum, so anything outside 0 to kOpenApiTypeLast is replaced here.
    if (FOpenApiType < 0 || FOpenApiType > kOpenApiTypeLast) {
        MyDebug().DebugOutput(Format("TMySettings|OpenApiType=%d|out of range", {FOpenApiType}), true);
        FOpenApiType = static_cast<int>(TOpenApiType::oatVuzizu);
    }
}

// Overwrites only the keys of the table; sections and unknown members stay in the tree as they are
// and go out with the same save.
void TMySettings::StoreValues() {
    size_t count = 0;
    const TScalarKey* keys = ScalarKeys(count);
    for (size_t i = 0; i < count; ++i) {
        const TScalarKey& k = keys[i];
        std::visit(
            [&](auto field) {
                if constexpr (std::is_same_v<std::remove_reference_t<decltype(this->*field)>, std::string>) {
                    FJO[k.Key] = k.Enciphered ? EncipherSettingText(this->*field) : this->*field;
                } else {
                    FJO[k.Key] = this->*field;
                }
            },
            k.Field);
    }
}

void TMySettings::KeepPreviousAsBackup() {
    std::error_code ec;
    if (!fs::exists(FFileName, ec)) return;
    std::string previous;
    bool previousReads = false;
    try {
        previous = ReadWholeFile(FFileName);
        previousReads = ReadsAsObject(previous);
    } catch (const std::exception& e) {
        LogException("TMySettings.SaveToFile(previous)", e.what());
        return;  // nothing to keep; the backup stays as it is
    }
    // With an unreadable settings file, a backup that reads is worth more and stays. If neither
    // reads, the unreadable text still becomes the backup.
    if (!previousReads && fs::exists(FBackupFileName, ec) && FileReadsAsObject(FBackupFileName)) {
        MyDebug().DebugOutput(
            "TMySettings|the file before this save does not read; the backup " + FBackupFileName + " is kept",
            true);
        return;
    }
    // Writes the text as it was read, not the parsed tree, so members cut by the size limit
    // survive in the backup.
    ReplaceFileWhole(FBackupFileName, previous);
}

TMySettings::~TMySettings() {
    // FSaveDue is set only while saves are held and cleared by each write, so nothing is written
    // here unless a held save is still open.
    if (FSaveDue) WriteFiles();
}

void TMySettings::SaveToFile() {
    if (FSavesHeld) {
        FSaveDue = true;
        return;
    }
    WriteFiles();
}

void TMySettings::WriteFiles() {
    // Cleared before the attempt, so a write that fails is not tried again at the end unless
    // another save is asked for.
    FSaveDue = false;
    try {
        StoreValues();
        fs::create_directories(FFilePath);
        // The whole text is built before any file is touched; an exception while storing or
        // formatting leaves both files alone.
        const std::string text = JsonToPrettyText(FJO);
        // Each step replaces one file whole: whenever the writer stops, the settings file or its
        // backup reads.
        KeepPreviousAsBackup();
        ReplaceFileWhole(FFileName, text);
    } catch (const std::exception& e) {
        LogException("TMySettings.SaveToFile", e.what());
    }
}

std::string TMySettings::GetKWFilterStockAlarmKey(const std::string& AExpId, int AFilterId) {
    // Expression "A1" with filter 3 gives "A1|3|". The getter and the setter must both build their
    // key here.
    return Format("%s|%d|", {AExpId, AFilterId});
}

// An alarm counts as on unless a stored value says otherwise: a missing section, a missing key and
// an unconvertible value all give true. The look-up uses Find because this const method must not
// create members as Section does.
bool TMySettings::GetKWFilterStockAlarmEnabled(const std::string& AExpId, int AFilterId) const {
    const TJson* section = JO::Find(FJO, kKWFilterStockAlarm);
    if (!section) return true;
    const TJson* value = JO::Find(*section, GetKWFilterStockAlarmKey(AExpId, AFilterId));
    if (!value) return true;
    try {
        return JsonToBool(*value);
    } catch (const EJsonConversion&) {
        return true;
    }
}

void TMySettings::SetWFilterStockAlarmEnabled(const std::string& AExpId, int AFilterId, bool AEnabled) {
    // Creates the section if needed and changes memory only; the caller asks for the save.
    Section(kKWFilterStockAlarm, false)[GetKWFilterStockAlarmKey(AExpId, AFilterId)] = AEnabled;
}

void TMySettings::PlaySound(const std::string& ASoundFileName) const {
    const std::string path = BaseDir() + "res/" + ASoundFileName;
    std::error_code ec;
    // A missing file, a folder or a failed query all end here without a sound or a log line.
    if (!fs::is_regular_file(path, ec)) return;
    TSoundPlayerHook::Get()(path);
}

TServerEndpoint TMySettings::ServerEndpoint(const std::string& AName) const {
    if (const TJson* servers = JO::Find(FJO, kServers)) {
        if (const TJson* value = JO::Find(*servers, AName)) {
            // A value that is not a string is handed on as its JSON excerpt, so it takes the same
            // route as a text that names no valid endpoint.
            if (!value->is_string()) return ServerEndpointOrDefault(AName, JsonExcerpt(*value));
            return ServerEndpointOrDefault(AName, value->get<std::string>());
        }
    }
    return DefaultServerEndpoint(AName);
}

TMySettings& MySettings() {
    return ContextOwned<TMySettings>();
}

}  // namespace varnok
