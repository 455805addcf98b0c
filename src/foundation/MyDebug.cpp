/*
 * Writes log lines to rotating files through one background thread, with one logger and file set
 * per tag. A caller's text is stamped in its own thread, queued by TMyLog::Write and written by
 * the tag's sink; the event handlers then run in the caller's thread. TMyDebug sits on top,
 * formats, chooses the tags and relays the log's OnLog. Two counters, lines queued and lines
 * written, let Flush wait for the writer. The global log and debug objects share one mutex, are
 * made on first use and are taken down by ShutdownLog, the debug object first.
 */
#include "foundation/MyDebug.h"

#include <fcntl.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "foundation/Core.h"
#include "foundation/LogDetail.h"
#include "foundation/LogExcerpt.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

// One tag's file pair: "{module}.00.{tag}.log" is written; past the size limit it becomes "01". The
// general log (the empty tag) is "{module}.00.log", not a name with two dots before "log".
class TRotatingTagSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // A file count below 1 is raised to 1, since Rotate removes the file numbered count minus one
    // and that number must not be negative.
    TRotatingTagSink(std::string AFolder, std::string AModule, std::string ATag, int AFileCount,
                     uint64_t AMaxBytes, std::shared_ptr<std::atomic<uint64_t>> AWritten)
        : FFolder(std::move(AFolder)),
          FModule(std::move(AModule)),
          FTag(std::move(ATag)),
          FFileCount(AFileCount < 1 ? 1 : AFileCount),
          FMaxBytes(AMaxBytes),
          FWritten(std::move(AWritten)) {}
    ~TRotatingTagSink() override { Close(); }

  protected:
    void sink_it_(const spdlog::details::log_msg& AMsg) override {
        try {
            // The file is opened by the first line and not with the sink. After a failed open the
            // next line tries again, unless the name was refused.
            if (!FFile) Open();
            if (FFile) {
                std::fwrite(AMsg.payload.data(), 1, AMsg.payload.size(), FFile);
                std::fputc('\n', FFile);
                FSize += AMsg.payload.size() + 1;
                // Checked after the write, so a line is never split over two files and a full file
                // may pass the limit by part of its last line.
                if (FSize > FMaxBytes) Rotate();
            }
        } catch (...) {
            // the line is lost; the caller is never affected
        }
        // A lost line counts too: Flush waits for this number to reach the number queued, and an
        // uncounted line would make it wait its full time.
        FWritten->fetch_add(1);
    }
    void flush_() override {
        if (FFile) std::fflush(FFile);
    }

  private:
    // Number 0 is the file being written and higher numbers are older. Folder "logs/", module
    // "app" and tag "Net" give "logs/app.00.Net.log".
    std::string FileName(int ANumber) const {
        char num[16];
        std::snprintf(num, sizeof num, "%02d", ANumber);
        return FFolder + FModule + "." + num + (FTag.empty() ? "" : "." + FTag) + ".log";
    }
    void Open() {
        if (FRefused) return;
        std::error_code ec;
        fs::create_directories(FFolder, ec);
        const std::string name = FileName(0);
        // Not blocking: a pipe in the file's place would hold the writer, and every flush and the
        // program's end behind it, until a reader came.
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        struct stat st {};
        // Opening a pipe that has no reader fails in this mode, so there is no descriptor to ask;
        // the name is looked up instead, which still tells a pipe from a passing error.
        const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(name.c_str(), &st) == 0;
        if (known && !S_ISREG(st.st_mode)) {
            // The refusal holds for the sink's whole life, so the message to stderr appears once
            // and not with every line.
            if (fd >= 0) ::close(fd);
            // The log cannot say it of itself.
            FRefused = true;
            std::fprintf(stderr, "cannot write %s: not a regular file; its log lines are dropped\n",
                         name.c_str());
            return;
        }
        if (fd < 0) return;  // this line is lost; the next one tries again
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FFile = ::fdopen(fd, "ab");
        // The stream takes over the descriptor only when fdopen succeeds; otherwise it must be
        // closed here.
        if (!FFile) {
            ::close(fd);
            return;
        }
        // What an earlier run left in the file counts towards the limit, so the size starts at the
        // end position and not at zero.
        std::fseek(FFile, 0, SEEK_END);
        const long pos = std::ftell(FFile);
        FSize = pos > 0 ? static_cast<uint64_t>(pos) : 0;
    }
    void Close() {
        if (FFile) std::fclose(FFile);
        FFile = nullptr;
    }
    // Shifts the files from the oldest down so that no rename overwrites one still needed. With a
    // count of 3, "02" is removed, "01" becomes "02" and "00" becomes "01"; with a count of 1 the
    // only file is removed and begun again. Missing files give an error code that is ignored.
    void Rotate() {
        Close();
        std::error_code ec;
        fs::remove(FileName(FFileCount - 1), ec);
        for (int i = FFileCount - 2; i >= 0; --i) fs::rename(FileName(i), FileName(i + 1), ec);
        FSize = 0;
        Open();
    }

    std::string FFolder, FModule, FTag;
    int FFileCount;
    uint64_t FMaxBytes;
    std::shared_ptr<std::atomic<uint64_t>> FWritten;
    std::FILE* FFile = nullptr;
    uint64_t FSize = 0;
    bool FRefused = false;  // the file's name is taken by something that is not a regular file
};

const char* LevelWord(TLogType AType) {
    switch (AType) {
        case TLogType::Debug:
            return "DEBUG";
        case TLogType::Info:
            return "INFO";
        case TLogType::Warning:
            return "WARNING";
        case TLogType::Error:
            return "ERROR";
        case TLogType::Fatal:
            return "FATAL";
    }
    // Reached only by a value outside the enumeration.
    return "DEBUG";
}

// Must run in the thread that logs: the time and thread id are taken here, and in the writer
// thread they would be the writer's. The level is padded to seven characters, as in "[INFO   ]",
// so that the messages line up.
std::string RenderLine(TLogType AType, const std::string& AMessage) {
    const TDateTimeParts p = DecodeDateTime(Now());
    char head[96];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d:%03d [TID %8ld][%-7s] ", p.Year, p.Month,
                  p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond, static_cast<long>(syscall(SYS_gettid)),
                  LevelWord(AType));
    return head + AMessage;
}

// Lines that wait for the writer thread. Every slot is built when the log starts and takes some 400
// bytes whether used or not, so the whole queue stays resident for the run (16,384 slots were 6.7 MB);
// a burst longer than the queue waits for the writer instead of dropping lines.
constexpr size_t kLogQueueLines = 2048;

// Guards the two pointers below. It is not recursive, so nothing that calls MyLogEx or MyDebug, or
// that destroys a TMyDebug, may run while it is held.
std::mutex gGlobalMutex;
std::unique_ptr<TMyLogEx> gMyLogEx;
std::unique_ptr<TMyDebug> gMyDebug;

}  // namespace

TMyLog::TMyLog(std::string ARootFilePath, int ARotateFileCount, int ALogFileSizeKB)
    : FRootFilePath(std::move(ARootFilePath)),
      FRotateFileCount(ARotateFileCount),
      FLogFileSize(ALogFileSizeKB),
      FWritten(std::make_shared<std::atomic<uint64_t>>(0)) {
    // LogFolder appends "logs/" directly and relies on this slash. An empty root stays empty,
    // which makes the folder relative to the working directory.
    if (!FRootFilePath.empty() && FRootFilePath.back() != '/') FRootFilePath += '/';
    BuildWriter();
}

TMyLog::~TMyLog() {
    Flush();
    DropWriter();
}

// A root of "/data/" gives "/data/logs/", and with the user id "u1" it gives
// "/data/logs/users/u1/".
std::string TMyLog::LogFolder() const {
    std::string folder = FRootFilePath + "logs/";
    if (!FUserId.empty()) folder += "users/" + FUserId + "/";
    return folder;
}

void TMyLog::BuildWriter() {
    std::lock_guard<std::mutex> g(FMutex);
    // One thread only, so lines reach the files in the order they were queued.
    if (!FPool) FPool = std::make_shared<spdlog::details::thread_pool>(kLogQueueLines, 1);
}

void TMyLog::DropWriter() {
    std::lock_guard<std::mutex> g(FMutex);
    FLoggers.clear();
    FPool.reset();  // joins the writer thread after it has written what is queued
}

// The mutex is held from the search to the insertion, so two threads that use a new tag together
// cannot make two sinks for one file. The folder is fixed when the sink is made, which is why a
// new user id needs new loggers.
std::shared_ptr<spdlog::logger> TMyLog::LoggerFor(const std::string& ATag) {
    std::lock_guard<std::mutex> g(FMutex);
    // There is no pool between DropWriter and BuildWriter; on null, Write leaves out the file but
    // still calls the events.
    if (!FPool) return nullptr;
    auto it = FLoggers.find(ATag);
    if (it != FLoggers.end()) return it->second;
    // The limit comes in kilobytes and is widened before the multiplication: 50000 becomes
    // 51,200,000 bytes. All sinks share the one written counter, so it goes on across a change of
    // user.
    auto sink = std::make_shared<TRotatingTagSink>(LogFolder(), ModuleName(), ATag, FRotateFileCount,
                                                   static_cast<uint64_t>(FLogFileSize) * 1024u, FWritten);
    sink->set_pattern("%v");
    auto logger = std::make_shared<spdlog::async_logger>("log:" + ATag, sink, FPool,
                                                         spdlog::async_overflow_policy::block);
    logger->set_level(spdlog::level::trace);
    // Every line is flushed to its file, since trace is the lowest level.
    logger->flush_on(spdlog::level::trace);
    FLoggers.emplace(ATag, logger);
    return logger;
}

// The file gets the stamped line and the handlers the bare message. The handler for the type runs
// before OnLog, and Fatal shares OnError. An exception from a handler ends here and never reaches
// the code that logs.
void TMyLog::Write(TLogType AType, const std::string& AMessage, const std::string& ATag) {
    if (FLogDisabled) return;
    try {
        if (auto logger = LoggerFor(ATag)) {
            // Counted before the line is queued, so the written count cannot run ahead of it.
            FQueued.fetch_add(1);
            logger->log(spdlog::level::info, RenderLine(AType, AMessage));
        }
        const TMyLogEvent* ev = nullptr;
        switch (AType) {
            case TLogType::Debug:
                ev = &OnDebug;
                break;
            case TLogType::Info:
                ev = &OnInfo;
                break;
            case TLogType::Warning:
                ev = &OnWarning;
                break;
            case TLogType::Error:
            case TLogType::Fatal:
                ev = &OnError;
                break;
        }
        if (ev && *ev) (*ev)(this, AMessage, ATag);
        if (OnLog) OnLog(this, static_cast<int>(AType), AMessage, ATag);
    } catch (...) {
        // a failing write ends this call and nothing else
    }
}

// Waits for the lines queued up to now, not for later ones, and gives up after 5000 sleeps of a
// millisecond, at least five seconds, so that a stuck writer cannot hold the caller for ever.
void TMyLog::Flush() {
    // Each queued line is counted by the sink once written (flush_on writes it through to the file).
    const uint64_t target = FQueued.load();
    for (int i = 0; i < 5000 && FWritten->load() < target; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: the old user's lines are written and the old sinks dropped before the id
// changes. While there is no pool LoggerFor returns before it reads the id, and the loggers made
// after BuildWriter take the new folder.
void TMyLog::SetUserId(const std::string& AValue) {
    if (AValue == FUserId) return;
    Flush();
    DropWriter();
    FUserId = AValue;
    BuildWriter();
}

// Formatting happens inside the try, so arguments that do not fit the format lose the line instead
// of throwing into the caller. The disabled check comes first to spare the formatting.
#define VARNOK_LOG_FMT(Name, Type)                                                         \
    void TMyLog::Name(const std::string& AMessage, std::initializer_list<TVarRec> AParams, \
                      const std::string& ATag) {                                           \
        if (FLogDisabled) return;                                                          \
        try {                                                                              \
            Write(Type, Format(AMessage, AParams), ATag);                                  \
        } catch (...) {                                                                    \
        }                                                                                  \
    }

void TMyLog::Debug(const std::string& AMessage, const std::string& ATag) {
    Write(TLogType::Debug, AMessage, ATag);
}
void TMyLog::Info(const std::string& AMessage, const std::string& ATag) {
    Write(TLogType::Info, AMessage, ATag);
}
void TMyLog::Warn(const std::string& AMessage, const std::string& ATag) {
    Write(TLogType::Warning, AMessage, ATag);
}
void TMyLog::Error(const std::string& AMessage, const std::string& ATag) {
    Write(TLogType::Error, AMessage, ATag);
}
void TMyLog::Log(TLogType AType, const std::string& AMessage, const std::string& ATag) {
    Write(AType, AMessage, ATag);
}
VARNOK_LOG_FMT(DebugFmt, TLogType::Debug)
VARNOK_LOG_FMT(InfoFmt, TLogType::Info)
VARNOK_LOG_FMT(WarnFmt, TLogType::Warning)
VARNOK_LOG_FMT(ErrorFmt, TLogType::Error)
#undef VARNOK_LOG_FMT

TMyLogEx::TMyLogEx() : TMyLog(BaseDir(), 2, 50000) {}

// The reference holds until ShutdownLog; a later call makes a new log.
TMyLogEx& MyLogEx() {
    std::lock_guard<std::mutex> g(gGlobalMutex);
    if (!gMyLogEx) gMyLogEx = std::make_unique<TMyLogEx>();
    return *gMyLogEx;
}

TMyDebug::TMyDebug() {
    // The handler captures this object, so the destructor has to take it out again. MyLogEx locks
    // the global mutex, so the constructor must run without it.
    MyLogEx().OnLog = [this](const void*, int AType, const std::string& AMessage, const std::string& ATag) {
        if (OnLog) OnLog(this, AType, AMessage, ATag);
    };
}

TMyDebug::~TMyDebug() {
    std::lock_guard<std::mutex> g(gGlobalMutex);
    // Uses the pointer and not MyLogEx, which would lock the held mutex again and could make a log
    // just to clear its handler.
    if (gMyLogEx) gMyLogEx->OnLog = nullptr;
}

void TMyDebug::DebugOutput(const std::string& AText, bool ALogToFile) {
    if (ALogToFile) MyLogEx().Debug(AText, "");
}

void TMyDebug::DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs,
                           bool ALogToFile) {
    if (!ALogToFile) return;
    try {
        DebugOutput(Format(AFormat, AArgs), ALogToFile);
    } catch (...) {
    }
}

// Writes the text twice, to the tag's log and to the general one; the formatting overload below
// writes to the tag's log alone.
void TMyDebug::DebugOutput(const std::string& AText, bool, bool ALogToFile, const std::string& ALogTag) {
    if (!ALogToFile) return;
    MyLogEx().Debug(AText, ALogTag);
    MyLogEx().Debug(AText, "");
}

void TMyDebug::DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool,
                           bool ALogToFile, const std::string& ALogTag) {
    if (!ALogToFile) return;
    try {
        MyLogEx().Debug(Format(AFormat, AArgs), ALogTag);
    } catch (...) {
    }
}

// Writes one line per tag, so a caller who wants the general log as well lists the empty tag.
void TMyDebug::DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool AShowDebug,
                           bool ALogToFile, std::initializer_list<std::string> ALogTags) {
    bool first = true;
    for (const auto& tag : ALogTags) {
        DebugOutput(AFormat, AArgs, first && AShowDebug, ALogToFile, tag);
        first = false;
    }
}

namespace {
std::atomic<bool> gVerboseLog{false};
}  // namespace

bool VerboseLog() {
    // Relaxed order is enough, as the flag stands alone and announces no other data.
    return gVerboseLog.load(std::memory_order_relaxed);
}

void SetVerboseLog(bool AValue) {
    gVerboseLog.store(AValue, std::memory_order_relaxed);
}

TMyDebug& MyDebug() {
    {
        std::lock_guard<std::mutex> g(gGlobalMutex);
        if (gMyDebug) return *gMyDebug;
    }
    // Made with the mutex released, because the constructor takes it through MyLogEx. The pointer
    // is therefore tested again below.
    auto created = std::make_unique<TMyDebug>();
    std::lock_guard<std::mutex> g(gGlobalMutex);
    if (!gMyDebug) gMyDebug = std::move(created);
    return *gMyDebug;
}

// The line goes to the general log and to the "Exception" log, with the message cut to an excerpt.
void LogException(const std::string& AOperation, const std::string& AMessage) {
    // A parser's message quotes what it read, which may be a whole value from outside.
    MyDebug().DebugOutput("%s|Exception=%s", {AOperation, TextExcerpt(AMessage, kExceptionExcerptChars)},
                          false, true, {"", "Exception"});
}

// Call it only from within a catch block: it throws the current exception again to learn its type,
// and without one the program is terminated.
std::string CaughtExceptionText() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// For an operation "Load" and an exception text "bad value", the plain form writes "Load|bad
// value" in full; the other writes "Load|Exception=bad value", shortened when long.
void LogCaughtException(const std::string& AOperation, TCaughtForm AForm) noexcept {
    try {
        const std::string text = CaughtExceptionText();
        if (AForm == TCaughtForm::Plain)
            MyDebug().DebugOutput("%s|%s", {AOperation, text}, false, true, {"", "Exception"});
        else
            LogException(AOperation, text);
    } catch (...) {
        // the log cannot take it either
    }
}

// An exception ends AProc where it was thrown and is logged; the caller goes on as after a normal
// return and is not told.
void RunLogged(const std::string& AOperation, const std::function<void()>& AProc) {
    try {
        AProc();
    } catch (...) {
        LogCaughtException(AOperation);
    }
}

// The debug object goes first, because the log's OnLog handler points to it. Both are moved out
// under the mutex but destroyed outside it: the debug object's destructor takes the same mutex,
// and the log's waits for its writer, which would hold up every other user of the globals.
void ShutdownLog() {
    std::unique_ptr<TMyDebug> dbg;
    std::unique_ptr<TMyLogEx> log;
    {
        std::lock_guard<std::mutex> g(gGlobalMutex);
        dbg = std::move(gMyDebug);
    }
    dbg.reset();
    {
        std::lock_guard<std::mutex> g(gGlobalMutex);
        log = std::move(gMyLogEx);
    }
    log.reset();
}

}  // namespace varnok
