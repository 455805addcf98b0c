#pragma once
// Diagnostics log: one rotating UTF-8 file per tag in logs/, written by a background thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Format.h"

namespace spdlog {
class logger;
namespace details {
class thread_pool;
}
}  // namespace spdlog

namespace varnok {

enum class TLogType { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

using TMyLogEvent =
    std::function<void(const void* ASender, const std::string& AMessage, const std::string& ATag)>;
using TMyLogEventEx = std::function<void(const void* ASender, int ALogType, const std::string& AMessage,
                                         const std::string& ATag)>;

class TMyLog {
  public:
    // ARootFilePath: the folder that holds logs/ (with trailing "/"); AFileSizeKB: rotation size.
    TMyLog(std::string ARootFilePath, int ARotateFileCount, int ALogFileSizeKB);
    virtual ~TMyLog();

    virtual void Debug(const std::string& AMessage, const std::string& ATag);
    virtual void DebugFmt(const std::string& AMessage, std::initializer_list<TVarRec> AParams,
                          const std::string& ATag);
    virtual void Info(const std::string& AMessage, const std::string& ATag);
    virtual void InfoFmt(const std::string& AMessage, std::initializer_list<TVarRec> AParams,
                         const std::string& ATag);
    virtual void Warn(const std::string& AMessage, const std::string& ATag);
    virtual void WarnFmt(const std::string& AMessage, std::initializer_list<TVarRec> AParams,
                         const std::string& ATag);
    virtual void Error(const std::string& AMessage, const std::string& ATag);
    virtual void ErrorFmt(const std::string& AMessage, std::initializer_list<TVarRec> AParams,
                          const std::string& ATag);
    virtual void Log(TLogType AType, const std::string& AMessage, const std::string& ATag);

    const std::string& UserId() const { return FUserId; }
    void SetUserId(const std::string& AValue);

    // Waits until every line queued so far is in its file.
    void Flush();
    // The folder the files of this log go to ("…/logs/" or "…/logs/users/<id>/").
    std::string LogFolder() const;

    TMyLogEvent OnDebug, OnWarning, OnInfo, OnError;
    TMyLogEventEx OnLog;

  private:
    void Write(TLogType AType, const std::string& AMessage, const std::string& ATag);
    void BuildWriter();
    void DropWriter();
    std::shared_ptr<spdlog::logger> LoggerFor(const std::string& ATag);

    std::string FRootFilePath;
    int FRotateFileCount;
    int FLogFileSize;
    bool FLogDisabled = false;
    std::string FUserId;

    std::mutex FMutex;
    std::shared_ptr<spdlog::details::thread_pool> FPool;
    std::map<std::string, std::shared_ptr<spdlog::logger>> FLoggers;
    std::shared_ptr<std::atomic<uint64_t>> FWritten;
    std::atomic<uint64_t> FQueued{0};
};

class TMyLogEx : public TMyLog {
  public:
    TMyLogEx();
};

TMyLogEx& MyLogEx();

class TMyDebug {
  public:
    TMyDebug();
    ~TMyDebug();

    void DebugOutput(const std::string& AText, bool ALogToFile);
    void DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool ALogToFile);
    void DebugOutput(const std::string& AText, bool AShowDebug, bool ALogToFile, const std::string& ALogTag);
    void DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool AShowDebug,
                     bool ALogToFile, const std::string& ALogTag);
    void DebugOutput(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool AShowDebug,
                     bool ALogToFile, std::initializer_list<std::string> ALogTags);

    TMyLogEventEx OnLog;
};

TMyDebug& MyDebug();

// Writes "<operation>|Exception=<message>" under the empty tag and "Exception": the common form of a
// caught exception.
void LogException(const std::string& AOperation, const std::string& AMessage);
// How a caught exception is written: "<operation>|Exception=<text>" (the common form) or
// "<operation>|<text>" (the links' receive and send paths).
enum class TCaughtForm { Exception, Plain };
// The text of the exception being handled: what() of a std::exception, else "unknown exception".
// Only inside a catch block.
std::string CaughtExceptionText() noexcept;
// Logs the exception being handled under the empty tag and "Exception"; never throws, even when the
// log cannot take the line. Only inside a catch block.
void LogCaughtException(const std::string& AOperation, TCaughtForm AForm = TCaughtForm::Exception) noexcept;
// Runs AProc; an exception it raises is logged with LogCaughtException under AOperation and goes no
// further. For event handlers, timers and callbacks, which must never let one escape.
void RunLogged(const std::string& AOperation, const std::function<void()>& AProc);

// Flushes and stops the log writer; called once at program end.
void ShutdownLog();

}  // namespace varnok
