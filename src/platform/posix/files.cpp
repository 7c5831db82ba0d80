#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The mode a newly created file gets (mkstemp makes its files private).
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string reason(int error) {
    return std::strerror(error);
}

// The file a path names once its symbolic links are followed: saving over a link writes the
// file it points to, as editors do, and the link stays. Nothing for links that loop, or run
// deeper than the system follows (its ELOOP, as opening the path would say).
std::optional<std::string> followLinks(std::string path) {
    constexpr int kDeepestLinks = 40;  // Linux's own limit
    for (int depth = 0; depth <= kDeepestLinks; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return path;
        const std::string to(target.data(), static_cast<std::size_t>(n));
        const auto slash = path.rfind('/');
        path =
            (to.front() == '/' || slash == std::string::npos) ? to : path.substr(0, slash + 1) + to;
    }
    return std::nullopt;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name, unused for now, in `folder`: the name the file bears for the instant between
// being linked into the folder and being renamed over its target.
std::string freshName(const std::string& folder) {
    static unsigned counter = 0;
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "/.zq%x-%x", static_cast<unsigned>(::getpid()), ++counter);
        std::string path = folder + name;
        // Taken only when something is there; any other answer is linkat's to give.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return path;
    }
}

// The new contents, written into a file of no name in the target's folder (O_TMPFILE) that
// gets its name only at commit: nothing is left behind when the program is stopped or ends
// mid-way, and the target's name may be as long as the system allows. Where the file system
// has no unnamed files, a file with a short name beside the target, removed on every path
// the program itself takes.
class ReplacingFile final : public OutputFile {
  public:
    ReplacingFile(std::string target, std::string named, int fd)
        : target_(std::move(target)), named_(std::move(named)), fd_(fd) {}
    ~ReplacingFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_ && !named_.empty()) ::unlink(named_.c_str());
    }

    bool write(std::string_view bytes) override {
        if (fd_ < 0) return false;
        pending_.append(bytes);
        return pending_.size() < kFlushSize || flush();
    }

    bool commit() override {
        if (fd_ < 0 || committed_ || !flush()) return false;
        bool ok = true;
        if (::fsync(fd_) != 0) ok = failed(errno);
        // A file system that keeps no modes (FAT, some network shares) refuses the change:
        // the file is written all the same.
        struct stat existing {};
        ::fchmod(fd_, ::stat(target_.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                              : newFileMode());
        if (ok && named_.empty()) {  // an unnamed file: named now, for the rename
            const std::string name = freshName(folderOf(target_));
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named_ = name;
            else
                ok = failed(errno);
        }
        if (::close(fd_) != 0 && ok) ok = failed(errno);
        fd_ = -1;
        if (ok && std::rename(named_.c_str(), target_.c_str()) != 0) ok = failed(errno);
        committed_ = ok;
        return ok;
    }

    const std::string& error() const override { return error_; }

  private:
    static constexpr std::size_t kFlushSize = 64 * 1024;

    bool failed(int error) {
        error_ = reason(error);
        return false;
    }
    bool flush() {
        std::size_t done = 0;
        while (done < pending_.size()) {
            const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                ::close(fd_);
                fd_ = -1;
                return failed(error);
            }
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
        return true;
    }

    std::string target_;
    std::string named_;  // empty while the file has no name
    int fd_;
    bool committed_ = false;
    std::string pending_;
    std::string error_;
};

}  // namespace

std::unique_ptr<OutputFile> createReplacingFile(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = reason(ENOENT);
        return nullptr;
    }
    const std::optional<std::string> followed = followLinks(path);
    if (!followed) {
        error = reason(ELOOP);
        return nullptr;
    }
    const std::string& target = *followed;
    const std::string folder = folderOf(target);
    // The target's folder must exist and take files; a name too long for it is refused here,
    // before any line is read from the unit.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        error = reason(errno);
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = reason(ENOTDIR);
        return nullptr;
    }
    const std::string name = target.substr(folder.size() + (folder == "/" ? 0 : 1));
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name.empty() || (longest > 0 && name.size() > static_cast<std::size_t>(longest))) {
        error = reason(name.empty() ? EISDIR : ENAMETOOLONG);
        return nullptr;
    }
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) return std::make_unique<ReplacingFile>(target, std::string(), unnamed);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        error = reason(errno);
        return nullptr;
    }
#endif
    std::string beside = folder + "/.zqXXXXXX";
    std::vector<char> named(beside.begin(), beside.end());
    named.push_back('\0');
    const int fd = ::mkostemp(named.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason(errno);
        return nullptr;
    }
    return std::make_unique<ReplacingFile>(target, std::string(named.data()), fd);
}

std::optional<std::string> makeTempFile(const std::string& folder, const std::string& prefix) {
    static constexpr char kExtension[] = ".TMP";
    std::string pattern = folder + "/" + prefix + "XXXXXX" + kExtension;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), sizeof kExtension - 1);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return std::string(name.data());
}

std::string tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

}  // namespace platform
