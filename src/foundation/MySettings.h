#pragma once
// The per-installation settings: one JSON object kept in memory for the run and in
// "<program>.settings.json" beside the program. Screens read and write the values and call
// SaveToFile when they want a change kept; nothing is written back that no one asked to keep.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/HostPort.h"
#include "foundation/InstalledHook.h"
#include "foundation/JsonRW.h"
#include "foundation/OpenApiTypes.h"

namespace varnok {

// Plays a sound file given by its full path. The screen layer installs the player; without one the
// settings' sound requests are silent.
using TPlaySoundHook = std::function<void(const std::string& AFilePath)>;
struct TSilentSoundPlayer {
    static constexpr char kHookName[] = "sound player";
    void operator()(const std::string&) const {}
};
using TSoundPlayerHook = THook<TPlaySoundHook, TSilentSoundPlayer>;
void SetPlaySoundHook(TPlaySoundHook AHook);

// Where the values of the run came from.
enum class TSettingsSource {
    ssNoFile,    // no settings file yet: every value takes its default
    ssFile,      // the settings file
    ssBackup,    // the settings file could not be read; its backup could
    ssDefaults,  // neither the settings file nor a backup could be read: every value takes its default
};

class TMySettings {
  public:
    // Reads the file (or its backup when the file does not read); every missing key, and every value
    // of the wrong kind or out of its field's range, takes its default.
    TMySettings();
    // Writes the save that HoldSavesUntilEnd held, if one was asked for.
    ~TMySettings();
    TMySettings(const TMySettings&) = delete;
    TMySettings& operator=(const TMySettings&) = delete;

    // Writes the file whole (a temporary file renamed over it), after keeping the previous one as the
    // backup when it reads; an unreadable file never replaces a readable backup. A failure is logged
    // and leaves the values in memory, the file and the backup as they are.
    void SaveToFile();
    // From here until the settings end, SaveToFile only notes that a save is wanted, and the settings
    // are written once, as they end. The program's end closes every window, each saving its place:
    // one write with its flushes to the disk each kept the end waiting for seconds on a busy disk.
    void HoldSavesUntilEnd() { FSavesHeld = true; }
    // Writes now what the saves held since then asked for, if anything; the later ones are held again.
    void WriteHeldSave() {
        if (FSaveDue) WriteFiles();
    }

    // What the start read, and why a file could not be read (the reader's words, with line and column).
    TSettingsSource Source() const { return FSource; }
    const std::string& FileError() const { return FFileError; }
    const std::string& BackupError() const { return FBackupError; }
    // One sentence for the user when the settings file could not be read: which file, why, and what
    // the program uses instead; empty when the file was read or there was none.
    std::string LoadProblem() const;

    const std::string& FileName() const { return FFileName; }
    const std::string& BackupFileName() const { return FBackupFileName; }
    const std::string& FilePath() const { return FFilePath; }
    // The whole file content; members the program does not know are kept and written back.
    TJson& JO() { return FJO; }

    // Sections, owned by the file content. A reference stays valid until a member is added to the
    // top level of the content (JO()); look the section up again rather than keeping it.
    TJson& FormsJO() { return Section("Forms", false); }
    TJson& ControlsJO() { return Section("Controls", false); }
    TJson& ChartUIJA() { return Section("ChartUI", true); }
    TJson& MessengerJO() { return Section("Messenger", false); }
    TJson& OpenFormsJA() { return Section("OpenForms", true); }

    // The alarm switches of the condition-search screen, kept in "KWFilterStockAlram".
    static std::string GetKWFilterStockAlarmKey(const std::string& AExpId, int AFilterId);
    bool GetKWFilterStockAlarmEnabled(const std::string& AExpId, int AFilterId) const;
    void SetWFilterStockAlarmEnabled(const std::string& AExpId, int AFilterId, bool AEnabled);

    // Plays res/<name> when that file exists; nothing otherwise.
    void PlaySound(const std::string& ASoundFileName) const;
    void PlaySoundKWFilterStockSoundAlarm() const { PlaySound("ruri.wav"); }

    // Server endpoints of the "Servers" object; a missing or malformed member gives its default.
    TServerEndpoint ServerEndpoint(const std::string& AName) const;
    TServerEndpoint DataServer() const { return ServerEndpoint("DataServer"); }
    TServerEndpoint MessageBroker() const { return ServerEndpoint("MessageBroker"); }
    TServerEndpoint AccountServer() const { return ServerEndpoint("AccountServer"); }
    TServerEndpoint MessengerServer() const { return ServerEndpoint("MessengerServer"); }
    TServerEndpoint ContentServer() const { return ServerEndpoint("ContentServer"); }
    TServerEndpoint UploadServer() const { return ServerEndpoint("UploadServer"); }
    TServerEndpoint UpdateService() const { return ServerEndpoint("UpdateService"); }

    // Stored values. A write only changes memory.
    const std::string& VuzizuUserId() const { return FVuzizuUserId; }
    void SetVuzizuUserId(const std::string& AValue) { FVuzizuUserId = AValue; }
    const std::string& VuzizuUserPwd() const { return FVuzizuUserPwd; }
    void SetVuzizuUserPwd(const std::string& AValue) { FVuzizuUserPwd = AValue; }
    const std::string& VuzizuCertPwd() const { return FVuzizuCertPwd; }
    void SetVuzizuCertPwd(const std::string& AValue) { FVuzizuCertPwd = AValue; }
    bool AutoSaveUserInfo() const { return FAutoSaveUserInfo; }
    void SetAutoSaveUserInfo(bool AValue) { FAutoSaveUserInfo = AValue; }
    int LoginPageIndex() const { return FLoginPageIndex; }
    void SetLoginPageIndex(int AValue) { FLoginPageIndex = AValue; }
    bool ShowStockInfo() const { return FShowStockInfo; }
    void SetShowStockInfo(bool AValue) { FShowStockInfo = AValue; }
    int StockInfoWidth() const { return FStockInfoWidth; }
    void SetStockInfoWidth(int AValue) { FStockInfoWidth = AValue; }
    bool SPDetailPanelOpened() const { return FSPDetailPanelOpened; }
    void SetSPDetailPanelOpened(bool AValue) { FSPDetailPanelOpened = AValue; }
    bool IsTreemapChartFormFulllscreen() const { return FIsTreemapChartFormFulllscreen; }
    void SetIsTreemapChartFormFulllscreen(bool AValue) { FIsTreemapChartFormFulllscreen = AValue; }
    bool HPriceFilterDup() const { return FHPriceFilterDup; }
    void SetHPriceFilterDup(bool AValue) { FHPriceFilterDup = AValue; }
    bool ShowKOSPIStockInfo() const { return FShowKOSPIStockInfo; }
    void SetShowKOSPIStockInfo(bool AValue) { FShowKOSPIStockInfo = AValue; }
    bool ShowKOSDAQStockInfo() const { return FShowKOSDAQStockInfo; }
    void SetShowKOSDAQStockInfo(bool AValue) { FShowKOSDAQStockInfo = AValue; }
    const std::string& LastTorvTradingStockCode() const { return FLastTorvTradingStockCode; }
    void SetLastTorvTradingStockCode(const std::string& AValue) { FLastTorvTradingStockCode = AValue; }
    const std::string& TorvTradingMRUText() const { return FTorvTradingMRUText; }
    void SetTorvTradingMRUText(const std::string& AValue) { FTorvTradingMRUText = AValue; }
    bool TorvTradingTopMiddleHidden() const { return FTorvTradingTopMiddleHidden; }
    void SetTorvTradingTopMiddleHidden(bool AValue) { FTorvTradingTopMiddleHidden = AValue; }
    bool TorvTradingTopRightHidden() const { return FTorvTradingTopRightHidden; }
    void SetTorvTradingTopRightHidden(bool AValue) { FTorvTradingTopRightHidden = AValue; }
    int TorvTradingTopRightWidth() const { return FTorvTradingTopRightWidth; }
    void SetTorvTradingTopRightWidth(int AValue) { FTorvTradingTopRightWidth = AValue; }
    int TorvTradingTopMiddleHeight() const { return FTorvTradingTopMiddleHeight; }
    void SetTorvTradingTopMiddleHeight(int AValue) { FTorvTradingTopMiddleHeight = AValue; }
    const std::string& LastStockCode() const { return FLastStockCode; }
    void SetLastStockCode(const std::string& AValue) { FLastStockCode = AValue; }
    TOpenApiType OpenApiType() const { return static_cast<TOpenApiType>(FOpenApiType); }
    void SetOpenApiType(TOpenApiType AValue) { FOpenApiType = static_cast<int>(AValue); }
    bool IsVuzizuUserIdLogin() const { return FIsVuzizuUserIdLogin; }
    void SetIsVuzizuUserIdLogin(bool AValue) { FIsVuzizuUserIdLogin = AValue; }
    bool MenubarStayOnTopEnabled() const { return FMenubarStayOnTopEnabled; }
    void SetMenubarStayOnTopEnabled(bool AValue) { FMenubarStayOnTopEnabled = AValue; }
    bool LazarusSoundAlarm() const { return FLazarusSoundAlarm; }
    void SetLazarusSoundAlarm(bool AValue) { FLazarusSoundAlarm = AValue; }

    // Values of the run only; never written.
    int StockInfoTabIdx() const { return FStockInfoTabIdx; }
    void SetStockInfoTabIdx(int AValue) { FStockInfoTabIdx = AValue; }
    int UserLevel() const { return FUserLevel; }
    void SetUserLevel(int AValue) { FUserLevel = AValue; }
    bool IsAdmin() const { return FUserLevel == 2; }

  private:
    struct TScalarKey;
    static const TScalarKey* ScalarKeys(size_t& ACount);

    void LoadFromFile();
    // Copies the settings file over the backup before a save, unless the file does not read and the
    // backup does.
    void KeepPreviousAsBackup();
    void ReadValues();
    void StoreValues();
    void WriteFiles();
    // The section under AKey, created empty when missing; a value of another kind is replaced.
    TJson& Section(const char* AKey, bool AArray);

    std::string FFileName;
    std::string FBackupFileName;
    std::string FFilePath;
    TJson FJO = TJson::object();
    TSettingsSource FSource = TSettingsSource::ssNoFile;
    bool FSavesHeld = false;
    bool FSaveDue = false;
    std::string FFileError;
    std::string FBackupError;

    std::string FVuzizuUserId;
    std::string FVuzizuUserPwd;
    std::string FVuzizuCertPwd;
    bool FAutoSaveUserInfo = true;
    int FLoginPageIndex = 0;
    bool FShowStockInfo = true;
    int FStockInfoWidth = 370;
    bool FSPDetailPanelOpened = true;
    bool FIsTreemapChartFormFulllscreen = false;
    bool FHPriceFilterDup = true;
    bool FShowKOSPIStockInfo = true;
    bool FShowKOSDAQStockInfo = true;
    std::string FLastTorvTradingStockCode = "005930";
    std::string FTorvTradingMRUText;
    bool FTorvTradingTopMiddleHidden = false;
    bool FTorvTradingTopRightHidden = false;
    int FTorvTradingTopRightWidth = 0;
    int FTorvTradingTopMiddleHeight = 0;
    std::string FLastStockCode;
    int FOpenApiType = static_cast<int>(TOpenApiType::oatVuzizu);
    bool FIsVuzizuUserIdLogin = false;
    bool FMenubarStayOnTopEnabled = true;
    bool FLazarusSoundAlarm = true;

    int FStockInfoTabIdx = 0;
    int FUserLevel = 0;
};

// The process-wide settings, read on the first call (the program's start-up makes that call before
// any window exists). Used on the main thread only.
TMySettings& MySettings();

}  // namespace varnok
