// A program that saves the settings (of the base folder VARNOK_BASE_DIR) and is killed while it does.
//   settings_saver stop <n>          saves once and kills itself at the n-th file it is about to put in
//                                    place (1: the backup, 2: the settings file), its new text written
//   settings_saver save              saves again and again, each time with the next number as the stock
//                                    code, and prints each number once its save returned
//   settings_saver start             starts as the program does (reads the settings) and prints where
//                                    they came from ("file", "backup", "defaults", "none") and the code
//   settings_saver kill-run <n> [folder]
//                                    by hand: n times, kills "save" at a random moment, counts the files
//                                    left beside the settings, runs "start" and counts them again; prints
//                                    the figures and exits 1 when a start did not read the settings file
//                                    whole, lost a save that had returned, or left a leftover
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Core.h"
#include "foundation/FileReplace.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "kit/SanitizerDefaults.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace varnok;

const char* SourceName(TSettingsSource ASource) {
    switch (ASource) {
        case TSettingsSource::ssFile:
            return "file";
        case TSettingsSource::ssBackup:
            return "backup";
        case TSettingsSource::ssDefaults:
            return "defaults";
        default:
            return "none";
    }
}

int StopAt(int AStep) {
    TMySettings settings;
    settings.SetLastStockCode("333333");
    int steps = 0;
    TInstallScope<TFileReplaceStepHook> kill([&](const std::string&, const std::string&) {
        if (++steps == AStep) ::raise(SIGKILL);
    });
    settings.SaveToFile();
    return 0;
}

[[noreturn]] void SaveForever() {
    TMySettings settings;
    // A window set as a user's settings hold it: the file is some tens of kilobytes.
    TJson& forms = settings.FormsJO();
    for (int i = 0; i < 300; ++i)
        forms["Form" + std::to_string(i)] = {{"Left", i}, {"Top", i}, {"Width", 800}, {"Height", 600}};
    long long n = std::atoll(settings.LastStockCode().c_str());
    for (;;) {
        settings.SetLastStockCode(std::to_string(++n));
        settings.SaveToFile();
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}

int Start() {
    int rc = 0;
    {
        TMySettings settings;
        std::printf("%s %s\n", SourceName(settings.Source()), settings.LastStockCode().c_str());
        if (!settings.LoadProblem().empty()) std::fprintf(stderr, "%s\n", settings.LoadProblem().c_str());
    }
    EndProcessContext();
    ShutdownLog();
    return rc;
}

// ---- the kill run

struct TChild {
    pid_t Pid = -1;
    int Out = -1;
};

TChild Spawn(const std::string& ASelf, const char* AMode) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(ASelf.c_str()), const_cast<char*>(AMode), nullptr};
    TChild child;
    if (posix_spawn(&child.Pid, ASelf.c_str(), &actions, nullptr, argv, environ) != 0) child.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.Out = pipeFds[0];
    return child;
}

// Adds what the child prints to AOut until AOut holds ALines lines or the child ended, waiting at most
// AMaxMs for each part.
void ReadLines(const TChild& AChild, std::string& AOut, size_t ALines, int AMaxMs) {
    char buf[4096];
    while (static_cast<size_t>(std::count(AOut.begin(), AOut.end(), '\n')) < ALines) {
        pollfd pfd{AChild.Out, POLLIN, 0};
        if (::poll(&pfd, 1, AMaxMs) <= 0) return;
        const ssize_t n = ::read(AChild.Out, buf, sizeof buf);
        if (n <= 0) return;
        AOut.append(buf, static_cast<size_t>(n));
    }
}

long long LastNumber(const std::string& AOut) {
    long long last = 0;
    size_t pos = 0;
    while (pos < AOut.size()) {
        const size_t end = AOut.find('\n', pos);
        if (end == std::string::npos) break;  // a line cut by the kill
        last = std::atoll(AOut.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
    return last;
}

// Every file beside the settings that is neither the settings file nor its backup (nor the log folder).
std::vector<std::string> Leftovers(const std::string& AFolder, const std::string& AModule) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(AFolder)) {
        const std::string name = e.path().filename().string();
        if (name != AModule + ".settings.json" && name != AModule + ".backup.json" && name != "logs")
            found.push_back(name);
    }
    return found;
}

bool ReadsAsObject(const std::string& AFile) {
    try {
        return TryParseJson(ReadWholeFile(AFile)).is_object();
    } catch (const std::exception&) {
        return false;
    }
}

int KillRun(int ARuns, std::string AFolder) {
    if (AFolder.empty()) {
        std::string templ = (fs::temp_directory_path() / "varnok-kill-run-XXXXXX").string();
        if (!::mkdtemp(templ.data())) return 2;
        AFolder = templ;
    }
    fs::create_directories(AFolder);
    ::setenv("VARNOK_BASE_DIR", AFolder.c_str(), 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string module = ModuleName();
    const std::string settingsFile = (fs::path(AFolder) / (module + ".settings.json")).string();
    const std::string backupFile = (fs::path(AFolder) / (module + ".backup.json")).string();
    std::mt19937 random(std::random_device{}());
    int killsLeavingFiles = 0, filesLeft = 0, fileWhole = 0, backupWhole = 0, lost = 0, leftAfterStart = 0;
    for (int run = 0; run < ARuns; ++run) {
        TChild saver = Spawn(self, "save");
        // The kill falls anywhere within one save: after a save returned, at a random part of the time
        // the one before took.
        std::string out;
        ReadLines(saver, out, 1, 30000);
        const auto firstReturned = std::chrono::steady_clock::now();
        ReadLines(saver, out, 2, 30000);
        const auto took = std::chrono::steady_clock::now() - firstReturned;
        std::uniform_int_distribution<long long> delayUs(
            0, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(saver.Pid, SIGKILL);
        ::waitpid(saver.Pid, nullptr, 0);
        ReadLines(saver, out, SIZE_MAX, 1000);
        const long long returned = LastNumber(out);
        ::close(saver.Out);
        const std::vector<std::string> before = Leftovers(AFolder, module);
        if (!before.empty()) ++killsLeavingFiles;
        filesLeft += static_cast<int>(before.size());
        if (ReadsAsObject(backupFile)) ++backupWhole;

        TChild start = Spawn(self, "start");
        std::string said;
        ReadLines(start, said, SIZE_MAX, 30000);
        int status = 0;
        ::waitpid(start.Pid, &status, 0);
        ::close(start.Out);
        const bool fromFile = said.rfind("file ", 0) == 0 && ReadsAsObject(settingsFile);
        if (fromFile) ++fileWhole;
        const long long code = std::atoll(said.substr(said.find(' ') + 1).c_str());
        if (code < returned) ++lost;
        const std::vector<std::string> after = Leftovers(AFolder, module);
        leftAfterStart += static_cast<int>(after.size());
        if (!fromFile || code < returned || !after.empty() || status != 0) {
            std::cout << "run " << run + 1 << ": start said \"" << said.substr(0, said.find('\n'))
                      << "\" after save " << returned << ", exit status " << status;
            for (const std::string& name : after) std::cout << ", left " << name;
            std::cout << "\n";
        }
    }
    std::cout << "folder " << AFolder << "\n"
              << "kills during saves: " << ARuns << "\n"
              << "kills that left a file beside the settings: " << killsLeavingFiles << " (" << filesLeft
              << " files)\n"
              << "backups that read after the kill: " << backupWhole << " of " << ARuns << "\n"
              << "starts that read the settings file whole: " << fileWhole << " of " << ARuns << "\n"
              << "starts that lost a save that had returned: " << lost << "\n"
              << "files left beside the settings after the next start: " << leftAfterStart << "\n";
    return fileWhole == ARuns && lost == 0 && leftAfterStart == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stop" && argc > 2) return StopAt(std::atoi(argv[2]));
    if (mode == "save") SaveForever();
    if (mode == "start") return Start();
    if (mode == "kill-run" && argc > 2) return KillRun(std::atoi(argv[2]), argc > 3 ? argv[3] : "");
    std::cerr << "usage: settings_saver stop <n> | save | start | kill-run <n> [folder]\n";
    return 2;
}
