#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "foundation/Core.h"
#include "foundation/FileReplace.h"
#include "foundation/FileRights.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

// The settings saver's files: its program's name comes first.
const std::string kSaverSettings = "settings_saver.settings.json";
const std::string kSaverBackup = "settings_saver.backup.json";

// The settings saver (subprocess/SettingsSaver.cpp) in the base folder; gives what it printed, and
// whether it was killed.
struct TSaverRun {
    std::string Out;
    bool Killed = false;
};
TSaverRun RunSaver(const testkit::TempBaseDir& ABase, const QStringList& AArguments) {
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_BASE_DIR"), QString::fromStdString(ABase.Path()));
    saver.setProcessEnvironment(env);
    saver.start(QStringLiteral(VARNOK_SETTINGS_SAVER), AArguments);
    EXPECT_TRUE(saver.waitForFinished(testkit::ScaledMs(30000)));
    return {saver.readAllStandardOutput().toStdString(), saver.exitStatus() == QProcess::CrashExit};
}

std::set<std::string> Names(const std::string& AFolder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(AFolder)) names.insert(e.path().filename().string());
    names.erase("logs");
    return names;
}

// How a writer may hold its file: flock, or a record lock of fcntl (the process's, or the open file's).
// The kinds do not see each other.
enum class TLockKind { Flock, Record, OpenFileRecord };

// A file held open and locked, as a save that is still writing it holds its temporary file.
class THeldFile {
  public:
    THeldFile(const std::string& APath, TLockKind AKind)
        : FFd(::open(APath.c_str(), O_RDWR | O_CREAT, 0600)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        switch (AKind) {
            case TLockKind::Flock:
                EXPECT_EQ(::flock(FFd, LOCK_EX), 0);
                break;
            case TLockKind::Record:
                EXPECT_EQ(::fcntl(FFd, F_SETLK, &lock), 0);
                break;
            case TLockKind::OpenFileRecord:
                EXPECT_EQ(::fcntl(FFd, F_OFD_SETLK, &lock), 0);
                break;
        }
    }
    ~THeldFile() { ::close(FFd); }
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

  private:
    int FFd;
};

}  // namespace

// A kill between the temporary file's writing and its rename leaves that file beside the settings; the
// next start removes it, and no file that another program, or a save still at work, has there.
TEST(FileReplace, TheNextStartRemovesTheLeftoverOfAKilledSaveAndNothingElse) {
    for (const int stopAt : {1, 2}) {
        SCOPED_TRACE(stopAt == 1 ? "killed while the backup was replaced"
                                 : "killed while the file was replaced");
        testkit::TempBaseDir base;
        for (int save = 0; save < 2; ++save)
            ASSERT_FALSE(RunSaver(base, {"stop", "9"}).Killed) << "whole saves first";
        const std::set<std::string> saved = {kSaverSettings, kSaverBackup};
        ASSERT_EQ(Names(base.Path()), saved);
        ASSERT_TRUE(RunSaver(base, {"stop", QString::number(stopAt)}).Killed);
        std::set<std::string> left = Names(base.Path());
        for (const std::string& name : saved) left.erase(name);
        ASSERT_EQ(left.size(), 1u) << "the killed save's temporary file";

        // What is not a leftover of this program's saves, or belongs to a save still at work.
        const std::string& settings = kSaverSettings;
        const std::vector<std::string> others = {
            settings + ".Ab12Cd",               // another program's temporary name
            settings + ".varnok-save-Ab12C",    // too short
            settings + ".varnok-save-Ab12Cd~",  // an editor's copy of one
            settings + ".varnok-save-Ab-2Cd",   // not mkstemp's letters
            ".varnok-save-Ab12Cd",              // of no file
            "notes.txt",
        };
        for (const std::string& name : others) testkit::WriteFile(base.File(name), "theirs");
        fs::create_directories(base.File("folder.json.varnok-save-Ab12Cd"));
        testkit::TempBaseDir elsewhere;
        testkit::WriteFile(elsewhere.File("target.json"), "linked");
        fs::create_symlink(elsewhere.File("target.json"), base.File("link.json.varnok-save-Ab12Cd"));
        // Held by this process, while the saver's start sweeps the folder.
        const std::vector<std::pair<std::string, TLockKind>> busy = {
            {"busy.json.varnok-save-Ab12Cd", TLockKind::Flock},
            {"busy.json.varnok-save-Ab12Ce", TLockKind::Record},
            {"busy.json.varnok-save-Ab12Cf", TLockKind::OpenFileRecord},
        };
        std::vector<std::unique_ptr<THeldFile>> held;
        for (const auto& [name, kind] : busy)
            held.push_back(std::make_unique<THeldFile>(base.File(name), kind));
        // A leftover of another file of the folder goes too.
        testkit::WriteFile(base.File("stocks.json.varnok-save-Zz90aB"), "cut");

        const TSaverRun start = RunSaver(base, {"start"});
        EXPECT_EQ(start.Out, "file 333333\n");
        std::set<std::string> expected = saved;
        expected.insert(others.begin(), others.end());
        expected.insert({"folder.json.varnok-save-Ab12Cd", "link.json.varnok-save-Ab12Cd"});
        for (const auto& entry : busy) expected.insert(entry.first);
        EXPECT_EQ(Names(base.Path()), expected);
        EXPECT_EQ(testkit::ReadFile(elsewhere.File("target.json")), "linked");
    }
}

// The other files the program replaces whole: the first save into their folder removes its leftovers.
TEST(FileReplace, TheFirstSaveInAFolderRemovesItsLeftovers) {
    testkit::TempBaseDir base;
    fs::create_directories(base.File("data"));
    testkit::WriteFile(base.File("data/stocks.json.varnok-save-Ab12Cd"), "cut");
    testkit::WriteFile(base.File("data/stocks.json.Ab12Cd"), "theirs");
    ReplaceFileWhole(base.File("data/stock_history.data"), "005930\n");
    EXPECT_EQ(Names(base.File("data")), (std::set<std::string>{"stock_history.data", "stocks.json.Ab12Cd"}));
}

// A second start of the program while the first one saves leaves the first one's temporary file alone:
// the save completes.
TEST(FileReplace, AStartWhileASaveIsAtWorkLeavesItsFileAlone) {
    testkit::TempBaseDir base;
    const std::string file = base.File("f.json");
    testkit::WriteFile(file, "old");
    int steps = 0;
    {
        TInstallScope<TFileReplaceStepHook> step([&](const std::string& ATemp, const std::string&) {
            ++steps;
            const TMySettings secondStart;
            EXPECT_TRUE(fs::exists(ATemp));
        });
        ReplaceFileWhole(file, "new");
    }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(testkit::ReadFile(file), "new");
    EXPECT_EQ(Names(base.Path()), (std::set<std::string>{"f.json"}));
}

// The new file keeps the rights of the one it replaces, but its owner can always read and write it: a
// file without rights must not make every later start fall back to an old backup.
TEST(FileReplace, TheNewFileKeepsTheOldRightsAndItsOwnerCanReadAndWriteIt) {
    using P = fs::perms;
    struct Case {
        const char* Name;
        bool Exists;
        P Old;
        P New;
    };
    const P rw = P::owner_read | P::owner_write;
    const Case cases[] = {
        {"no file yet", false, P::none, rw | P::group_read | P::others_read},
        {"owner and group", true, rw | P::group_read, rw | P::group_read},
        {"no rights at all", true, P::none, rw},
        {"read-only", true, P::owner_read | P::group_read | P::others_read,
         rw | P::group_read | P::others_read},
        {"others only", true, P::others_read | P::others_write, rw | P::others_read | P::others_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempBaseDir base;
        const std::string file = base.File("f.json");
        if (c.Exists) {
            testkit::WriteFile(file, "old");
            fs::permissions(file, c.Old);
        }
        ReplaceFileWhole(file, "new");
        EXPECT_EQ(fs::status(file).permissions() & P::mask, c.New);
        const testkit::UserFileRights user;
        std::string read;
        EXPECT_NO_THROW(read = ReadWholeFile(file));
        EXPECT_EQ(read, "new");
    }
}
