#include "foundation/FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/MyDebug.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr size_t kTempMarkLength = sizeof(kReplaceTempMark) - 1;
// mkstemp's part of the name: six letters or digits.
constexpr size_t kTempUniqueLength = 6;

std::string Reason(const std::string& AWhat, const std::string& AFileName, int AErrno) {
    return AWhat + " " + AFileName + ": " + std::strerror(AErrno);
}

// Closes and removes the temporary file unless it was renamed over the target. The file is locked from
// its making until it is closed, so that a sweep of leftovers never takes a file still being written.
class TTempFile {
  public:
    explicit TTempFile(const std::string& AFileName) {
        // A sweep may take the file between its making and its lock: then it is gone, and a new one is
        // made.
        for (int attempt = 0; attempt < 3 && FFd < 0; ++attempt) {
            std::string pattern = AFileName + kReplaceTempMark + "XXXXXX";
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            FFd = ::mkstemp(name.data());
            if (FFd < 0)
                throw EFileReplace(Reason("cannot create a temporary file beside", AFileName, errno));
            FName = name.data();
            // Where the file system keeps no locks, no sweep can take the file either.
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
            struct stat st {};
            if (::fstat(FFd, &st) == 0 && st.st_nlink == 0) Close();
        }
        if (FFd < 0) throw EFileReplace("cannot keep a temporary file beside " + AFileName);
    }
    ~TTempFile() {
        if (!FKept) ::unlink(FName.c_str());
        Close();
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    void Write(const std::string& AText) {
        const char* at = AText.data();
        size_t left = AText.size();
        while (left > 0) {
            const ssize_t n = ::write(FFd, at, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EFileReplace(Reason("cannot write", FName, n < 0 ? errno : ENOSPC));
            at += n;
            left -= static_cast<size_t>(n);
        }
        if (::fsync(FFd) != 0) throw EFileReplace(Reason("cannot flush", FName, errno));
    }
    // The rights of the file it replaces, or those of a new file; its owner can read and write it in
    // either case, or the program could not read back what it saved.
    void SetRightsAfter(const std::string& AFileName) {
        struct stat old {};
        const mode_t mode = ::stat(AFileName.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        ::fchmod(FFd, mode | S_IRUSR | S_IWUSR);
    }
    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    void Keep() { FKept = true; }
    const std::string& Name() const { return FName; }

  private:
    int FFd = -1;
    std::string FName;
    bool FKept = false;
};

// The rename itself is durable only once the folder's entry is on the disk as well.
void SyncFolderOf(const std::string& AFileName) {
    std::string folder = fs::path(AFileName).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsTempName(const std::string& AName) {
    const size_t mark = AName.rfind(kReplaceTempMark);
    if (mark == std::string::npos || mark == 0) return false;
    if (AName.size() != mark + kTempMarkLength + kTempUniqueLength) return false;
    for (size_t i = mark + kTempMarkLength; i < AName.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(AName[i]))) return false;
    return true;
}

// Whether a record lock (fcntl's, of any process or open file) holds some part of AFd's file. The two
// kinds of lock do not see each other: a writer that holds its file with fcntl leaves flock free.
bool RecordLocked(int AFd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file
#ifdef F_OFD_GETLK
    // Sees the locks of this process too, which F_GETLK takes for its own.
    if (::fcntl(AFd, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
    probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
#endif
    if (::fcntl(AFd, F_GETLK, &probe) != 0) return true;  // unknown: taken as held
    return probe.l_type != F_UNLCK;
}

// Removes APath when it is a regular file that no writer holds, by either kind of lock; a link, a
// folder or anything else of that name is left alone.
bool RemoveIfLeftOver(const std::string& APath) {
    const int fd = ::open(APath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        !RecordLocked(fd) && ::lstat(APath.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        removed = ::unlink(APath.c_str()) == 0;
    ::close(fd);
    return removed;
}

std::string FolderOf(const std::string& AFileName) {
    const fs::path folder = fs::path(AFileName).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A folder is swept at its first replacement of a run, not at each: the day series' folder holds a file
// per stock, saved one after the other.
void RemoveLeftoversOnce(const std::string& AFolder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    std::error_code ec;
    const std::string key = fs::absolute(AFolder, ec).lexically_normal().string();
    {
        std::lock_guard<std::mutex> g(lock);
        if (!swept.insert(key).second) return;
    }
    RemoveReplaceLeftovers(AFolder);
}

}  // namespace

int RemoveReplaceLeftovers(const std::string& AFolder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTempName(name) || !RemoveIfLeftOver(it->path().string())) continue;
        ++removed;
        MyDebug().DebugOutput(
            "ReplaceFileWhole|removed " + it->path().string() + ", left by a save that stopped", true);
    }
    return removed;
}

void ReplaceFileWhole(const std::string& AFileName, const std::string& AText) {
    RemoveLeftoversOnce(FolderOf(AFileName));
    TTempFile temp(AFileName);
    temp.Write(AText);
    temp.SetRightsAfter(AFileName);
    if (const TFileReplaceStep step = TFileReplaceStepHook::Installed()) step(temp.Name(), AFileName);
    if (::rename(temp.Name().c_str(), AFileName.c_str()) != 0)
        throw EFileReplace(Reason("cannot rename the new file over", AFileName, errno));
    temp.Keep();
    temp.Close();
    SyncFolderOf(AFileName);
}

}  // namespace varnok
