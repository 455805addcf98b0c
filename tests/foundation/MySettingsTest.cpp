/*
 * Checks how TMySettings loads, saves and recovers its JSON settings file, and how the passwords
 * kept in it are enciphered. A settings test opens a temporary base folder, often puts a main file
 * or a backup there, and then constructs TMySettings, whose constructor does the loading. It then
 * compares the getters, and after SaveToFile the files on disk, with what is expected. The
 * constructor takes no path, so the temporary folder must exist before the settings object and
 * outlive it. A second TMySettings in the same folder plays the part of the next program start.
 * Some tests also listen to the process-wide log handler, which they clear again before the
 * captured variables go away.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "foundation/FileReplace.h"
#include "foundation/FileRights.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/SettingsCipher.h"
#include "kit/Kit.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

// The name is built from ModuleName(), so the tests and the settings code agree on the file
// whatever the test program is called.
std::string SettingsFile(const testkit::TempBaseDir& ABase) {
    return ABase.File(ModuleName() + ".settings.json");
}
std::string BackupFile(const testkit::TempBaseDir& ABase) {
    return ABase.File(ModuleName() + ".backup.json");
}

// Returns the names in the order the object iterates them. The check of the section order rests on
// TJson keeping insertion order; a type that sorted its keys would put "ChartUI" before "Forms".
std::vector<std::string> Keys(const TJson& AObject) {
    std::vector<std::string> keys;
    for (auto it = AObject.begin(); it != AObject.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace

TEST(MySettings, FirstSaveWritesSectionsAndDefaultsInOrder) {
    testkit::TempBaseDir base;
    TMySettings settings;
    // Constructing the settings must not create the file; it appears with the first save. That
    // save has no earlier file to keep, so no backup may appear either.
    EXPECT_FALSE(fs::exists(SettingsFile(base)));
    settings.SaveToFile();
    ASSERT_TRUE(fs::exists(SettingsFile(base)));
    EXPECT_FALSE(fs::exists(BackupFile(base)));

    const std::string text = testkit::ReadFile(SettingsFile(base));
    EXPECT_NE(text.find("\n  \"Forms\""), std::string::npos) << "indented";
    // These three bytes are the UTF-8 byte order mark. The file must start directly with the JSON
    // text.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    const TJson jo = ParseJson(text);
    EXPECT_EQ(Keys(jo), (std::vector<std::string>{"Forms",
                                                  "Controls",
                                                  "ChartUI",
                                                  "Messenger",
                                                  "OpenForms",
                                                  "KWFilterStockAlram",
                                                  "VuzizuUserId",
                                                  "VuzizuUserPwd",
                                                  "VuzizuCertPwd",
                                                  "AutoSaveUserInfo",
                                                  "LoginPageIndex",
                                                  "ShowStockInfo",
                                                  "StockInfoWidth",
                                                  "SPDetailPanelOpened",
                                                  "IsTreemapChartFormFulllscreen",
                                                  "HPriceFilterDup2",
                                                  "ShowKOSPIStockInfo",
                                                  "ShowKOSDAQStockInfo",
                                                  "LastTorvTradingStockCode",
                                                  "TorvTradingMRUText",
                                                  "TorvTradingTopMiddleHidden",
                                                  "TorvTradingTopRightHidden",
                                                  "TorvTradingTopRightWidth",
                                                  "TorvTradingTopMiddleHeight",
                                                  "StockCode",
                                                  "OpenApiType",
                                                  "IsVuzizuUserIdLogin",
                                                  "MenubarStayOnTopEnabled",
                                                  "LazarusSoundAlarm"}));
    const TJson expected = TJson::parse(R"({
        "Forms": {}, "Controls": {}, "ChartUI": [], "Messenger": {}, "OpenForms": [], "KWFilterStockAlram": {},
        "VuzizuUserId": "", "VuzizuUserPwd": "", "VuzizuCertPwd": "", "AutoSaveUserInfo": true,
        "LoginPageIndex": 0, "ShowStockInfo": true, "StockInfoWidth": 370, "SPDetailPanelOpened": true,
        "IsTreemapChartFormFulllscreen": false, "HPriceFilterDup2": true, "ShowKOSPIStockInfo": true,
        "ShowKOSDAQStockInfo": true, "LastTorvTradingStockCode": "005930", "TorvTradingMRUText": "",
        "TorvTradingTopMiddleHidden": false, "TorvTradingTopRightHidden": false, "TorvTradingTopRightWidth": 0,
        "TorvTradingTopMiddleHeight": 0, "StockCode": "", "OpenApiType": 1, "IsVuzizuUserIdLogin": false,
        "MenubarStayOnTopEnabled": true, "LazarusSoundAlarm": true})");
    // The key list above pins the names and their order; this comparison pins the default value
    // and JSON type of every member, so a new setting has to be added in both places.
    EXPECT_EQ(jo, expected);
}

TEST(MySettings, SecondSaveKeepsThePreviousFileAsBackup) {
    testkit::TempBaseDir base;
    TMySettings settings;
    settings.SaveToFile();
    const std::string first = testkit::ReadFile(SettingsFile(base));
    settings.SetLastStockCode("000660");
    settings.SetStockInfoWidth(410);
    settings.SaveToFile();
    // The backup must be byte for byte the file of the first save, not a fresh serialization of
    // the old values.
    EXPECT_EQ(testkit::ReadFile(BackupFile(base)), first);
    const std::string second = testkit::ReadFile(SettingsFile(base));
    // Without a real difference between the two saves, the backup check above would also pass if
    // the new text had been copied into both files.
    EXPECT_NE(second, first);

    TMySettings again;
    // A new object has no memory of the setters, so these values can only have come from the file.
    EXPECT_EQ(again.LastStockCode(), "000660");
    EXPECT_EQ(again.StockInfoWidth(), 410);
    EXPECT_EQ(ParseJson(second)["StockCode"], "000660");
}

// At the program's end every window saves its place: the saves are held and the settings written once,
// when asked or as they end, with the last values, the file before them kept as the backup.
TEST(MySettings, SavesHeldForTheEndAreWrittenOnce) {
    testkit::TempBaseDir base;
    std::string first, second;
    {
        TMySettings settings;
        settings.SaveToFile();
        first = testkit::ReadFile(SettingsFile(base));
        settings.HoldSavesUntilEnd();
        // Each SaveToFile merely records that a save is due. The values change in memory, so the
        // one write that follows carries 400, the last of the three.
        for (const int width : {380, 390, 400}) {
            settings.SetStockInfoWidth(width);
            settings.SaveToFile();
            EXPECT_EQ(testkit::ReadFile(SettingsFile(base)), first) << "written before it was asked";
        }
        settings.WriteHeldSave();
        second = testkit::ReadFile(SettingsFile(base));
        EXPECT_EQ(ParseJson(second)["StockInfoWidth"], 400);
        // This also proves that there was a single write: had 380 or 390 been written on the way,
        // that file would have pushed the first one out of the backup.
        EXPECT_EQ(testkit::ReadFile(BackupFile(base)), first);
        // Held again, until the settings end.
        settings.SetStockInfoWidth(410);
        settings.SaveToFile();
        // WriteHeldSave does not end the holding. The save with 410 waits again, and the file
        // still shows 400 until the object is destroyed.
        EXPECT_EQ(testkit::ReadFile(SettingsFile(base)), second);
    }
    // The destructor wrote the pending save, which is why the settings live in an inner block: the
    // file can be read only after they have ended. The backup has moved on to the file with 400.
    EXPECT_EQ(ParseJson(testkit::ReadFile(SettingsFile(base)))["StockInfoWidth"], 410);
    EXPECT_EQ(testkit::ReadFile(BackupFile(base)), second);
    // Settings that end without a save asked write nothing.
    const std::string last = testkit::ReadFile(SettingsFile(base));
    {
        TMySettings settings;
        settings.HoldSavesUntilEnd();
        // Changing a value does not count as asking for a save. With no SaveToFile call the
        // destructor writes nothing, and 500 is lost.
        settings.SetStockInfoWidth(500);
    }
    EXPECT_EQ(testkit::ReadFile(SettingsFile(base)), last);
}

TEST(MySettings, BrokenMainFileIsReadFromTheBackup) {
    struct Case {
        const char* Name;
        std::string Main;
        const char* Backup;  // nullptr: no backup file
        const char* ExpectedCode;
        TSettingsSource Source;
    };
    // The brackets balance, so the text is well-formed JSON; its depth of 100000 arrays is the
    // sole reason for it to be refused. Parsing it by plain recursion could exhaust the stack.
    const std::string deepForms = "{\"Forms\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const Case cases[] = {
        {"broken main, good backup", "{\"StockCode\": \"0059", R"({"StockCode": "035720"})", "035720",
         TSettingsSource::ssBackup},
        {"main not an object", "[1,2]", R"({"StockCode": "035720"})", "035720", TSettingsSource::ssBackup},
        {"broken main, no backup", "not json", nullptr, "", TSettingsSource::ssDefaults},
        {"both broken", "{", "{", "", TSettingsSource::ssDefaults},
        {"good main wins over backup", R"({"StockCode": "111111"})", R"({"StockCode": "035720"})", "111111",
         TSettingsSource::ssFile},
        // a section nested too deep to be read safely counts as a broken file
        {"nested main, good backup", deepForms, R"({"StockCode": "035720"})", "035720",
         TSettingsSource::ssBackup},
        {"nested main, no backup", deepForms, nullptr, "", TSettingsSource::ssDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempBaseDir base;
        testkit::WriteFile(SettingsFile(base), c.Main);
        if (c.Backup) testkit::WriteFile(BackupFile(base), c.Backup);
        TMySettings settings;
        // Source tells which file the values came from, which the values alone cannot: "both
        // broken" and a file without a StockCode would give the same empty code.
        EXPECT_EQ(settings.Source(), c.Source);
        EXPECT_EQ(settings.LastStockCode(), c.ExpectedCode);
        // None of the texts holds StockInfoWidth, so 370 shows that a member absent from the
        // chosen file, the backup included, still takes its default.
        EXPECT_EQ(settings.StockInfoWidth(), 370);
        EXPECT_TRUE(settings.FormsJO().empty());
        // reading leaves the file as it was, for the user to look at
        EXPECT_EQ(testkit::ReadFile(SettingsFile(base)), c.Main);
        // the next save writes a sound file; a backup that reads stays, else the file before the save
        // becomes the backup
        settings.SaveToFile();
        // Being an object is what counts as readable here, so "[1,2]" is as broken as cut text.
        // The null test comes first because a row without a backup has no text to parse.
        const bool backupReads = c.Backup && TryParseJson(c.Backup).is_object();
        const bool mainReads = c.Source == TSettingsSource::ssFile;
        // In "broken main, good backup" the backup keeps 035720, since the broken text must not
        // replace the last good copy. In "both broken" there is nothing to protect and the old "{"
        // becomes the backup; in "good main wins over backup" the good main file does.
        EXPECT_EQ(testkit::ReadFile(BackupFile(base)), backupReads && !mainReads ? c.Backup : c.Main);
        EXPECT_EQ(ParseJson(testkit::ReadFile(SettingsFile(base)))["StockCode"], c.ExpectedCode);
        // and a second save keeps the sound file as the backup
        settings.SaveToFile();
        // The main file is sound after the first save, so the second one may replace the backup,
        // and even the broken rows end with two readable files.
        EXPECT_EQ(ParseJson(testkit::ReadFile(BackupFile(base)))["StockCode"], c.ExpectedCode);
    }
}

// A start that could not read the settings file says which file, why (the reader's line and column; a
// folder in its place; the system's reason it could not be opened), and what the program uses instead.
TEST(MySettings, AnUnreadableFileIsReportedWithWhereAndWhatWasUsed) {
    const std::string whole = R"({
  "Forms": {},
  "VuzizuUserId": "demo",
  "AutoSaveUserInfo": true,
  "StockInfoWidth": 410
})";
    // The text has 96 characters, so the cut keeps 48: the whole VuzizuUserId member and the first
    // few characters of the next line. The object is left open and cannot be parsed.
    const std::string cut = whole.substr(0, whole.size() / 2);
    enum TMain { kText, kFolder, kNoReadRights };
    // A null Backup means no backup file, and empty Words mean that no problem may be reported.
    // WrongWords must not occur in the report. The last two members have defaults, so that rows
    // about plain text can leave them out.
    struct Case {
        const char* Name;
        std::string Main;
        const char* Backup;
        std::vector<std::string> Words;
        TMain Kind = kText;
        std::vector<std::string> WrongWords = {};
    };
    const Case cases[] = {
        {"cut, no backup",
         cut,
         nullptr,
         {"could not be read", "line ", "column ", "there is no backup", "every setting takes its default"}},
        {"cut, good backup",
         cut,
         R"({"StockInfoWidth": 500})",
         {"could not be read", "line ", "uses its backup"}},
        {"cut, cut backup",
         cut,
         "{\"StockInfo",
         {"could not be read", "nor its backup", "every setting takes its default"}},
        {"a folder in its place, no backup",
         "",
         nullptr,
         {"could not be read", "a folder, not a file", "there is no backup"},
         kFolder,
         {"parse error", "end of input"}},
        {"a folder in its place, good backup",
         "",
         R"({"StockInfoWidth": 500})",
         {"could not be read", "a folder, not a file", "uses its backup"},
         kFolder},
        {"no read rights, good backup",
         whole,
         R"({"StockInfoWidth": 500})",
         {"could not be read", "cannot open", std::strerror(EACCES), "uses its backup"},
         kNoReadRights},
        {"read", whole, nullptr, {}},
        {"no file", "", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempBaseDir base;
        // An empty Main writes no file. That leaves the name free for the folder created next, and
        // it makes the "no file" row a true first start.
        if (!c.Main.empty()) testkit::WriteFile(SettingsFile(base), c.Main);
        if (c.Kind == kFolder) fs::create_directories(SettingsFile(base));
        if (c.Kind == kNoReadRights) fs::permissions(SettingsFile(base), fs::perms::none);
        if (c.Backup) testkit::WriteFile(BackupFile(base), c.Backup);
        std::vector<std::string> lines;
        // The handler has to be in place before the settings are constructed, since loading and
        // its log line happen in the constructor.
        MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string&) {
            lines.push_back(m);
        };
        std::optional<testkit::UserFileRights> user;
        // The guard covers the constructor alone: it starts just before the load and is reset
        // straight after it, so the checks and the removal of the folder run without it.
        if (c.Kind == kNoReadRights) user.emplace();
        TMySettings settings;
        user.reset();
        // The handler is process-wide and refers to the local lines, so it must go before this
        // pass of the loop ends, also on the way through the continue below.
        MyDebug().OnLog = nullptr;
        const std::string problem = settings.LoadProblem();
        // A missing file is no problem to report: it is the normal state before the first save,
        // unlike a file that exists and cannot be read.
        if (c.Words.empty()) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(SettingsFile(base)), std::string::npos) << problem;
        for (const std::string& w : c.Words)
            EXPECT_NE(problem.find(w), std::string::npos) << w << ": " << problem;
        // A folder must be named as such. Treating it as a file with no text would report a parse
        // error at the end of input and send the user looking for broken JSON.
        for (const std::string& w : c.WrongWords)
            EXPECT_EQ(problem.find(w), std::string::npos) << w << ": " << problem;
        if (c.Backup) {
            EXPECT_NE(problem.find(BackupFile(base)), std::string::npos) << problem;
        }
        // The cut text still contains the complete member with "demo", so an empty id shows that
        // nothing is salvaged from a file that does not parse as a whole.
        EXPECT_EQ(settings.VuzizuUserId(), "");
        // With a readable backup the width is its 500. The "cut, cut backup" row has a backup that
        // does not parse, so it falls to the default 370 like the rows without one.
        EXPECT_EQ(settings.StockInfoWidth(), c.Backup && TryParseJson(c.Backup).is_object() ? 500 : 370);
        bool logged = false;
        for (const auto& l : lines) logged = logged || l.find(problem) != std::string::npos;
        EXPECT_TRUE(logged) << "the log says it too";
    }
}

// A settings file without read rights (a user's chmod, a restore from elsewhere) is saved as one the
// program can read: the next start reads what was saved, not the old backup again.
TEST(MySettings, ASaveOverAFileWithoutRightsIsReadByTheNextStart) {
    testkit::TempBaseDir base;
    testkit::WriteFile(SettingsFile(base), R"({"StockCode": "111111"})");
    testkit::WriteFile(BackupFile(base), R"({"StockCode": "222222"})");
    fs::permissions(SettingsFile(base), fs::perms::none);
    // Stays in force to the end of the test, so the load, the save and the next start all run
    // under the same rights.
    const testkit::UserFileRights user;
    {
        testkit::LogCapture log;
        TMySettings settings;
        // Makes sure that the main file really was unreadable. Otherwise the test would pass
        // without having tried a save over such a file.
        ASSERT_EQ(settings.Source(), TSettingsSource::ssBackup);
        settings.SetLastStockCode("333333");
        settings.SaveToFile();
    }
    TMySettings next;
    // The save must not carry the old file's empty permissions over to the new one. If it did,
    // this start would fall back to the backup and show 222222 instead of the saved 333333.
    EXPECT_EQ(next.Source(), TSettingsSource::ssFile) << next.LoadProblem();
    EXPECT_EQ(next.LastStockCode(), "333333");
}

// Whenever the writer stops (a kill, a full disk) between writing the new text and putting it in
// place, the settings file or its backup reads, and the file is never cut.
TEST(MySettings, AStoppedSaveLeavesAReadableFileOrBackup) {
    // Thrown from the replace hook to stand for a writer that stops midway. The test does not
    // catch it, so SaveToFile has to absorb it.
    struct TStop : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    struct Case {
        const char* Name;
        const char* Main;    // nullptr: none
        const char* Backup;  // nullptr: none
    };
    const Case cases[] = {
        {"sound file and backup", R"({"StockCode": "111111"})", R"({"StockCode": "222222"})"},
        {"sound file, no backup", R"({"StockCode": "111111"})", nullptr},
        {"broken file, sound backup", "{\"StockCode\": \"11", R"({"StockCode": "222222"})"},
        {"no file yet", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each pass stops the save before its first, second or third rename. A save that makes
        // fewer renames than that simply completes, and the checks after it must hold then as
        // well.
        for (int stopAt = 0; stopAt < 3; ++stopAt) {
            SCOPED_TRACE(std::string(c.Name) + ", stopped before rename " + std::to_string(stopAt + 1));
            testkit::TempBaseDir base;
            if (c.Main) testkit::WriteFile(SettingsFile(base), c.Main);
            if (c.Backup) testkit::WriteFile(BackupFile(base), c.Backup);
            TMySettings settings;
            settings.SetLastStockCode("333333");
            int renames = 0;
            std::vector<std::string> readableAtEachStep;
            const auto readable = [&](const std::string& AFile) {
                std::error_code ec;
                return fs::exists(AFile, ec) && TryParseJson(testkit::ReadFile(AFile)).is_object();
            };
            {
                // The hook runs when the temporary file is written and about to be renamed onto
                // AFile. The scope removes it at the end of the block, so the later save in this
                // pass is not stopped.
                TInstallScope<TFileReplaceStepHook> step([&](const std::string& ATemp,
                                                             const std::string& AFile) {
                    // A rename replaces the target in one step only within one file system, so the
                    // temporary file has to lie in the target's own folder.
                    EXPECT_EQ(fs::path(ATemp).parent_path(), fs::path(AFile).parent_path());
                    EXPECT_TRUE(TryParseJson(testkit::ReadFile(ATemp)).is_object()) << "written whole first";
                    // Looks at the disk at the very moment a stop could happen. The "no file yet"
                    // row is left out because nothing readable existed before its first save.
                    if (c.Main || c.Backup)
                        readableAtEachStep.push_back(
                            readable(SettingsFile(base)) || readable(BackupFile(base)) ? "yes" : "no");
                    // The count goes up on each call, before the throw. With stopAt 1 the first
                    // call compares 0 with 1 and lets the rename happen; the second compares 1
                    // with 1 and throws.
                    if (renames++ == stopAt) throw TStop("stopped");
                });
                settings.SaveToFile();
            }
            for (const auto& r : readableAtEachStep) EXPECT_EQ(r, "yes");
            if (c.Main || c.Backup) {
                EXPECT_TRUE(readable(SettingsFile(base)) || readable(BackupFile(base)));
            }
            if (c.Main && TryParseJson(c.Main).is_object() && stopAt == 0 && fs::exists(BackupFile(base))) {
                // stopped while the backup was replaced: the file is untouched
                EXPECT_EQ(testkit::ReadFile(SettingsFile(base)), c.Main);
            }
            // Applies to the row "broken file, sound backup" alone. The empty text stands in for a
            // null Main, from which no string may be built.
            if (c.Backup && TryParseJson(c.Backup).is_object() &&
                !TryParseJson(c.Main ? c.Main : "").is_object()) {
                EXPECT_EQ(testkit::ReadFile(BackupFile(base)), c.Backup)
                    << "a sound backup is never replaced by a broken file";
            }
            // no temporary file is left behind
            for (const auto& e : fs::directory_iterator(base.Path()))
                EXPECT_EQ(e.path().filename().string().find(".settings.json."), std::string::npos)
                    << e.path();
            // the next save, not stopped, completes
            settings.SaveToFile();
            // The stopped save left the value in memory, so the same object can simply save again.
            EXPECT_EQ(ParseJson(testkit::ReadFile(SettingsFile(base)))["StockCode"], "333333");
        }
    }
}

// A section far longer than any the program writes is read only up to a bound, with a log line, so
// that it cannot hold the start; the members within the bound and the rest of the file are kept.
TEST(MySettings, AHugeSectionIsReadOnlyUpToABound) {
    testkit::TempBaseDir base;
    std::string forms = "{";
    // The members are made hard to skip: the name holds a comma, braces and an escaped quote
    // inside a string, and Inner nests an object in an array. A reader that counted commas or
    // braces without minding strings and depth would lose its place.
    for (int i = 0; i < 20000; ++i) {
        if (i > 0) forms += ", ";
        forms += "\"Form" + std::to_string(i) + "\": {\"Left\": " + std::to_string(i) +
                 ", \"Name\": \"a,b}{\\\"c\", \"Inner\": [1, {\"a\": 1, \"b\": 2}]}";
    }
    forms += "}";
    testkit::WriteFile(SettingsFile(base), "{\"Forms\": " + forms + ", \"StockCode\": \"035720\"}");
    testkit::LogCapture log;
    TMySettings settings;
    EXPECT_EQ(settings.Source(), TSettingsSource::ssFile);
    // StockCode comes after the huge section, so reaching it shows that the reader skips the
    // surplus members instead of stopping at the bound.
    EXPECT_EQ(settings.LastStockCode(), "035720");
    const TJson& read = settings.FormsJO();
    EXPECT_EQ(read.size(), 4096u);
    ASSERT_TRUE(read.contains("Form4095"));
    // The last member within the bound must be complete, not cut where the limit was reached.
    EXPECT_EQ(read["Form4095"],
              TJson::parse(R"({"Left": 4095, "Name": "a,b}{\"c", "Inner": [1, {"a": 1, "b": 2}]})"));
    EXPECT_FALSE(read.contains("Form4096"));
    // Of 20000 members, Form0 to Form4095 are kept, which leaves 20000 - 4096 = 15904. One line
    // reports them all, so a huge section cannot flood the log.
    EXPECT_EQ(log.Count("15904 members beyond the first 4096 of one object were not read"), 1);
}

// A whole number beyond its field's range takes the field's default instead of wrapping into another
// value.
TEST(MySettings, NumbersBeyondTheirRangeReadAsDefaults) {
    struct Case {
        const char* Stored;
        int Expected;
    };
    // The rows sit on both sides of the int range: 2147483647 is kept and 2147483648 is not. Cut
    // down to 32 bits, the two largest rows would become -1. Text holding a number is held to the
    // same range, and 410.9 loses its fraction rather than being rounded. The lowest int is
    // written as a subtraction because 2147483648 is not an int literal.
    const Case cases[] = {
        {"-99999999999999", 370},
        {"2147483648", 370},
        {"-2147483649", 370},
        {"1e300", 370},
        {"\"99999999999\"", 370},
        {"9223372036854775807", 370},
        {"18446744073709551615", 370},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"410.9", 410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        testkit::TempBaseDir base;
        // Stored goes into the JSON as it stands, so the row with its own quotes becomes a string
        // and the others become numbers.
        testkit::WriteFile(SettingsFile(base), std::string(R"({"StockInfoWidth": )") + c.Stored + "}");
        TMySettings settings;
        EXPECT_EQ(settings.StockInfoWidth(), c.Expected);
        settings.SaveToFile();
        // The save writes the value in use, so an out-of-range number is replaced in the file by
        // 370.
        EXPECT_EQ(ParseJson(testkit::ReadFile(SettingsFile(base)))["StockInfoWidth"], c.Expected);
    }
}

TEST(MySettings, UnknownMembersSurviveAndServersHaveDefaults) {
    testkit::TempBaseDir base;
    testkit::WriteFile(SettingsFile(base), R"({
        "MyOwn": {"a": [1, "둘"]},
        "Servers": {"DataServer": "10.0.0.5:29011", "ContentServer": "content.local:8080",
                    "UploadServer": "no-port", "MessageBroker": 19013},
        "StockInfoWidth": 500})");
    TMySettings settings;
    EXPECT_EQ(settings.DataServer().Host, "10.0.0.5");
    // The text is split at the colon: the part before it is the host, and the part after it is
    // read as the port number.
    EXPECT_EQ(settings.DataServer().Port, 29011);
    EXPECT_EQ(settings.ContentServer().Text(), "content.local:8080");
    // missing, malformed or wrong-typed members take their defaults
    EXPECT_EQ(settings.UploadServer().Text(), "127.0.0.1:19015");
    EXPECT_EQ(settings.MessageBroker().Text(), "127.0.0.1:19013");
    EXPECT_EQ(settings.AccountServer().Text(), "127.0.0.1:80");
    EXPECT_EQ(settings.MessengerServer().Text(), "127.0.0.1:80");
    EXPECT_EQ(settings.UpdateService().Text(), "127.0.0.1:80");
    settings.SaveToFile();
    const TJson saved = ParseJson(testkit::ReadFile(SettingsFile(base)));
    EXPECT_EQ(saved["MyOwn"], TJson::parse(R"({"a": [1, "둘"]})"));
    // The default stands in for the malformed text in memory only. The save writes the user's own
    // text back, so a typing mistake can still be found and corrected in the file.
    EXPECT_EQ(saved["Servers"]["UploadServer"], "no-port");
    EXPECT_EQ(saved["StockInfoWidth"], 500);
    // The save updates the members that were loaded instead of building a new object, so MyOwn,
    // first in the file, stays first and the members that were missing do not push it down.
    EXPECT_EQ(Keys(saved).front(), "MyOwn") << "members keep their places";

    testkit::WriteFile(SettingsFile(base), "{}");
    TMySettings fresh;
    EXPECT_EQ(fresh.DataServer().Text(), "127.0.0.1:19011");
}

TEST(MySettings, WrongTypedValuesReadAsDefaults) {
    testkit::TempBaseDir base;
    testkit::WriteFile(SettingsFile(base), R"({
        "Forms": 5, "ChartUI": null, "OpenForms": {"x": 1},
        "StockInfoWidth": "wide", "LoginPageIndex": [2], "ShowStockInfo": {"on": true},
        "AutoSaveUserInfo": 0, "TorvTradingTopRightWidth": "250",
        "LastTorvTradingStockCode": {"code": "1"}, "TorvTradingMRUText": ["a"], "StockCode": 5930,
        "OpenApiType": 9, "VuzizuUserPwd": "plain-not-enciphered"})");
    TMySettings settings;
    EXPECT_EQ(settings.StockInfoWidth(), 370);
    EXPECT_EQ(settings.LoginPageIndex(), 0);
    EXPECT_TRUE(settings.ShowStockInfo());
    // The default is true, so false can only come from the stored 0.
    EXPECT_FALSE(settings.AutoSaveUserInfo()) << "a number reads as a Boolean";
    // The default is 0, so 250 shows that the text was converted. "wide" holds no number, which is
    // why StockInfoWidth falls back to 370.
    EXPECT_EQ(settings.TorvTradingTopRightWidth(), 250) << "numeric text reads as a number";
    EXPECT_EQ(settings.LastTorvTradingStockCode(), "005930");
    EXPECT_EQ(settings.TorvTradingMRUText(), "");
    // A number stored where text belongs is taken as its digits. JSON numbers have no leading
    // zeros, so the result is 5930 and not a six-digit code.
    EXPECT_EQ(settings.LastStockCode(), "5930");
    EXPECT_EQ(settings.OpenApiType(), TOpenApiType::oatVuzizu);
    // Text that cannot be deciphered reads as no password; the stored text itself must not come
    // through as one.
    EXPECT_EQ(settings.VuzizuUserPwd(), "");
    // A section of the wrong type is replaced by an empty container of the right one, so callers
    // can use it as an object or an array without testing it first.
    EXPECT_TRUE(settings.FormsJO().is_object());
    EXPECT_TRUE(settings.ChartUIJA().is_array());
    EXPECT_TRUE(settings.OpenFormsJA().is_array());
    settings.SaveToFile();
    const TJson saved = ParseJson(testkit::ReadFile(SettingsFile(base)));
    // Unlike the malformed server text, these values are written back as the defaults in use.
    EXPECT_EQ(saved["StockInfoWidth"], 370);
    EXPECT_EQ(saved["ShowStockInfo"], true);
    EXPECT_EQ(saved["Forms"], TJson::object());
}

TEST(MySettings, AlarmSwitchesAndRunOnlyValues) {
    testkit::TempBaseDir base;
    TMySettings settings;
    EXPECT_EQ(TMySettings::GetKWFilterStockAlarmKey("exp7", 3), "exp7|3|");
    // A pair without an entry counts as enabled, so the alarm is on before anything has been
    // stored. Switching off one pair must leave its neighbour exp7|4| on.
    EXPECT_TRUE(settings.GetKWFilterStockAlarmEnabled("exp7", 3));
    settings.SetWFilterStockAlarmEnabled("exp7", 3, false);
    EXPECT_FALSE(settings.GetKWFilterStockAlarmEnabled("exp7", 3));
    EXPECT_TRUE(settings.GetKWFilterStockAlarmEnabled("exp7", 4));
    settings.SetUserLevel(2);
    settings.SetStockInfoTabIdx(3);
    EXPECT_TRUE(settings.IsAdmin());
    settings.SaveToFile();
    const TJson saved = ParseJson(testkit::ReadFile(SettingsFile(base)));
    // The section holds just the pair that was set; asking about other pairs must not add entries
    // for them.
    EXPECT_EQ(saved["KWFilterStockAlram"], TJson::parse(R"({"exp7|3|": false})"));
    EXPECT_FALSE(saved.contains("UserLevel"));
    TMySettings again;
    EXPECT_FALSE(again.GetKWFilterStockAlarmEnabled("exp7", 3));
    // The user level belongs to the run and is not saved, so the new object starts without admin
    // rights although the first one had them.
    EXPECT_FALSE(again.IsAdmin());
}

TEST(MySettings, FailedWriteIsLoggedAndKeepsMemory) {
    testkit::TempBaseDir base;
    // The settings are constructed before the folders exist, so the load meets no trouble and the
    // log lines captured later belong to the save.
    TMySettings settings;
    settings.SetLastStockCode("005380");
    // a folder where the file should be makes the write fail
    fs::create_directories(SettingsFile(base));
    // The backup's name is blocked too, so the save cannot get on by moving something there.
    fs::create_directories(BackupFile(base));
    std::vector<std::string> lines;
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        lines.push_back(t + ">" + m);
    };
    settings.SaveToFile();
    MyDebug().OnLog = nullptr;
    // A failed save must not disturb the values in memory, or the program would go on with wrong
    // settings and a later save could not make up for this one.
    EXPECT_EQ(settings.LastStockCode(), "005380");
    bool logged = false;
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for a prefix. The text after it is the system's and differs between machines.
    for (const auto& l : lines)
        logged = logged || l.rfind("Exception>TMySettings.SaveToFile|Exception=", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST(MySettings, PasswordsAreStoredEnciphered) {
    testkit::TempBaseDir base;
    {
        TMySettings settings;
        settings.SetVuzizuUserId("kim");
        settings.SetVuzizuUserPwd("pass워드1");
        settings.SetVuzizuCertPwd("cert!");
        settings.SaveToFile();
    }
    const TJson first = ParseJson(testkit::ReadFile(SettingsFile(base)));
    // The text is kept to be compared with that of the second save below.
    const std::string storedPwd = first["VuzizuUserPwd"];
    EXPECT_NE(storedPwd, "pass워드1");
    EXPECT_EQ(DecipherSettingText(storedPwd), "pass워드1");
    EXPECT_EQ(first["VuzizuUserId"], "kim");

    TMySettings settings;
    EXPECT_EQ(settings.VuzizuUserPwd(), "pass워드1");
    EXPECT_EQ(settings.VuzizuCertPwd(), "cert!");
    settings.SaveToFile();
    const TJson second = ParseJson(testkit::ReadFile(SettingsFile(base)));
    // The password is the same, yet its stored text differs, because each save enciphers it with a
    // new initialization vector. Stored texts therefore cannot be compared to find out whether a
    // password has changed.
    EXPECT_NE(second["VuzizuUserPwd"], storedPwd) << "a fresh vector per save";
    EXPECT_EQ(DecipherSettingText(second["VuzizuUserPwd"]), "pass워드1");
}

// Vectors made with the openssl command line:
//   key = SHA-256("TrueVolume") = 4c0139e5be4f6603aa7463da0d72c1ea0fdc611ce712ed64f5ac8409b8b3a35f
//   openssl enc -aes-256-cfb -K <key> -iv <iv> -nopad -in <PKCS#7-padded text>, Base64 of iv || cipher.
TEST(SettingsCipher, KnownAnswers) {
    // The vector is handed in so that the result is fixed; with a fresh one per call there would
    // be no text to compare with. The first plain text has 11 bytes in UTF-8 and is padded to 16;
    // with the 16-byte vector in front that makes 32 bytes, or 44 Base64 characters. The second is
    // padded from 16 to 32 bytes, giving 48 bytes and 64 characters.
    struct Case {
        std::string Plain;
        std::string IVHex;
        std::string Stored;
    };
    const Case cases[] = {
        {"pass워드1", "000102030405060708090a0b0c0d0e0f", "AAECAwQFBgcICQoLDA0OD7YDNNaGGZ8okJZs4EZ60zI="},
        // a text of one whole block gets a whole block of padding
        {"0123456789abcdef", "f0e1d2c3b4a5968778695a4b3c2d1e0f",
         "8OHSw7Sllod4aVpLPC0eDzvRg5bXCObpf9a4UIg4P3u+nfvUFuA7Op24146zMM+k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Plain);
        std::string iv;
        // Two hex digits make one byte, so the 32 digits give the 16 bytes of the vector.
        for (size_t i = 0; i < c.IVHex.size(); i += 2)
            iv.push_back(static_cast<char>(std::stoi(c.IVHex.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(EncipherSettingText(c.Plain, iv), c.Stored);
        EXPECT_EQ(DecipherSettingText(c.Stored), c.Plain);
    }
    EXPECT_EQ(EncipherSettingText(""), "");
    EXPECT_EQ(DecipherSettingText(""), "");
}

TEST(SettingsCipher, DamagedValuesReadAsEmptyOrGarbageNeverRaise) {
    const std::string good = "AAECAwQFBgcICQoLDA0OD7YDNNaGGZ8okJZs4EZ60zI=";
    const std::string bad[] = {
        "not base64!",
        "AAECAwQFBgcICQoLDA0ODw==",                          // the vector only
        "AAECAwQFBgcICQoLDA0OD7YDNNaGGZ8okJZs4EZ60z",        // cut short
        "AAECAwQFBgcICQoLDA0OD7YDNNaGGZ8okJZs4EZ60zI=AAAA",  // "=" inside
        "AAECAwQFBgcICQoLDA0OD7YDNNaGGZ8okJZs4EZ60zM=",      // last padding byte changed
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b);
        EXPECT_EQ(DecipherSettingText(b), "");
    }
    // every one-character change of the enciphered part gives garbage or the empty text
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The first 24 characters decode to 18 bytes, the vector and two cipher bytes, so the changes
    // start at the third cipher byte. The loop ends before the closing "=".
    for (size_t pos = 24; pos < good.size() - 1; ++pos) {
        std::string tampered = good;
        tampered[pos] =
            alphabet[(alphabet.find(good[pos]) + 16) % alphabet.size()];  // a data bit, not a spare one
        EXPECT_NE(DecipherSettingText(tampered), "pass워드1") << pos;
    }
}
