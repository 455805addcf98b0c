#include "foundation/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace varnok {

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& AWhat, const std::string& AFileName, int AErrno) {
    return AWhat + " " + AFileName + ": " + std::strerror(AErrno);
}

// Closes and removes the temporary file unless it was renamed over the target.
class TTempFile {
  public:
    explicit TTempFile(const std::string& AFileName) {
        std::string pattern = AFileName + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        FFd = ::mkstemp(name.data());
        if (FFd < 0) throw EFileReplace(Reason("cannot create a temporary file beside", AFileName, errno));
        FName = name.data();
    }
    ~TTempFile() {
        Close();
        if (!FKept) ::unlink(FName.c_str());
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
        const int fd = FFd;
        FFd = -1;
        if (::close(fd) != 0) throw EFileReplace(Reason("cannot close", FName, errno));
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

}  // namespace

void ReplaceFileWhole(const std::string& AFileName, const std::string& AText) {
    TTempFile temp(AFileName);
    temp.Write(AText);
    // A file made by mkstemp is readable by its owner only; the file it replaces keeps its own rights.
    std::error_code ec;
    const fs::file_status old = fs::status(AFileName, ec);
    const fs::perms perms = !ec && fs::exists(old) ? old.permissions()
                                                   : fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read | fs::perms::others_read;
    fs::permissions(temp.Name(), perms, ec);
    if (const TFileReplaceStep step = TFileReplaceStepHook::Installed()) step(temp.Name(), AFileName);
    if (::rename(temp.Name().c_str(), AFileName.c_str()) != 0)
        throw EFileReplace(Reason("cannot rename the new file over", AFileName, errno));
    temp.Keep();
    SyncFolderOf(AFileName);
}

}  // namespace varnok
