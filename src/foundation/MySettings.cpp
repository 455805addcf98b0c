#include "foundation/MySettings.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <variant>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/SettingsCipher.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSections[][2] = {
    {"Forms", "o"},     {"Controls", "o"},  {"ChartUI", "a"},
    {"Messenger", "o"}, {"OpenForms", "a"}, {"KWFilterStockAlram", "o"},
};
constexpr char kKWFilterStockAlarm[] = "KWFilterStockAlram";
constexpr char kServers[] = "Servers";

struct TServerDefault {
    const char* Name;
    const char* HostPort;
};
constexpr TServerDefault kServerDefaults[] = {
    {"DataServer", "127.0.0.1:19011"}, {"MessageBroker", "127.0.0.1:19013"},
    {"AccountServer", "127.0.0.1:80"}, {"MessengerServer", "127.0.0.1:80"},
    {"ContentServer", "127.0.0.1:80"}, {"UploadServer", "127.0.0.1:19015"},
    {"UpdateService", "127.0.0.1:80"},
};

bool ParseHostPort(const std::string& AText, TServerEndpoint& AResult) {
    const auto colon = AText.find_last_of(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= AText.size()) return false;
    const std::string port = AText.substr(colon + 1);
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int value = std::stoi(port);
    if (value < 1 || value > 65535) return false;
    AResult.Host = AText.substr(0, colon);
    AResult.Port = static_cast<uint16_t>(value);
    return true;
}

std::mutex gSoundHookMutex;
TPlaySoundHook gSoundHook;

std::string ReadWholeFile(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + APath);
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + APath);
    return ss.str();
}

TJson ParseObjectFile(const std::string& APath) {
    TJson value = ParseJson(ReadWholeFile(APath));
    if (!value.is_object()) throw EJsonConversion("the settings file holds no JSON object");
    return value;
}

}  // namespace

void SetPlaySoundHook(TPlaySoundHook AHook) {
    std::lock_guard<std::mutex> g(gSoundHookMutex);
    gSoundHook = std::move(AHook);
}

// The stored values in the order they are read and first written.
struct TMySettings::TScalarKey {
    const char* Key;
    std::variant<std::string TMySettings::*, bool TMySettings::*, int TMySettings::*> Field;
    std::variant<const char*, bool, int> Default;
    bool Enciphered = false;
};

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
    LoadFromFile();
    for (const auto& section : kSections) Section(section[0], section[1][0] == 'a');
    ReadValues();
}

void TMySettings::LoadFromFile() {
    FJO = TJson::object();
    std::error_code ec;
    if (!fs::exists(FFileName, ec)) return;
    try {
        FJO = ParseObjectFile(FFileName);
        return;
    } catch (const std::exception& e) {
        LogException("TMySettings.LoadFromFile", e.what());
        FJO = TJson::object();
    }
    if (!fs::exists(FBackupFileName, ec)) return;
    try {
        FJO = ParseObjectFile(FBackupFileName);
    } catch (const std::exception& e) {
        LogException("TMySettings.LoadFromFile(backup)", e.what());
        FJO = TJson::object();
    }
}

TJson& TMySettings::Section(const char* AKey, bool AArray) {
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
                        this->*field = JsonToInt(stored);
                    }
                } catch (const EJsonConversion&) {
                    this->*field = fallback;
                }
            },
            k.Field);
    }
    if (FOpenApiType < 0 || FOpenApiType > kOpenApiTypeLast) {
        MyDebug().DebugOutput(Format("TMySettings|OpenApiType=%d|out of range", {FOpenApiType}), true);
        FOpenApiType = static_cast<int>(TOpenApiType::oatVuzizu);
    }
}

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

void TMySettings::SaveToFile() {
    try {
        StoreValues();
        fs::create_directories(FFilePath);
        if (fs::exists(FFileName))
            fs::copy_file(FFileName, FBackupFileName, fs::copy_options::overwrite_existing);
        const std::string text = JsonToPrettyText(FJO);
        std::ofstream out(FFileName, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open " + FFileName + " for writing");
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + FFileName);
    } catch (const std::exception& e) {
        LogException("TMySettings.SaveToFile", e.what());
    }
}

std::string TMySettings::GetKWFilterStockAlarmKey(const std::string& AExpId, int AFilterId) {
    return Format("%s|%d|", {AExpId, AFilterId});
}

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
    Section(kKWFilterStockAlarm, false)[GetKWFilterStockAlarmKey(AExpId, AFilterId)] = AEnabled;
}

void TMySettings::PlaySound(const std::string& ASoundFileName) const {
    const std::string path = BaseDir() + "res/" + ASoundFileName;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    TPlaySoundHook hook;
    {
        std::lock_guard<std::mutex> g(gSoundHookMutex);
        hook = gSoundHook;
    }
    if (hook) hook(path);
}

TServerEndpoint TMySettings::ServerEndpoint(const std::string& AName) const {
    TServerEndpoint result;
    const char* fallback = nullptr;
    for (const auto& d : kServerDefaults)
        if (AName == d.Name) fallback = d.HostPort;
    if (const TJson* servers = JO::Find(FJO, kServers)) {
        if (const TJson* value = JO::Find(*servers, AName); value && value->is_string()) {
            if (ParseHostPort(value->get<std::string>(), result)) return result;
            MyDebug().DebugOutput(Format("TMySettings|Servers.%s=%s|malformed", {AName, JsonExcerpt(*value)}),
                                  true);
        }
    }
    if (fallback) ParseHostPort(fallback, result);
    return result;
}

TMySettings& MySettings() {
    static TMySettings settings;
    return settings;
}

}  // namespace varnok
