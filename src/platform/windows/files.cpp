/*
 * Writes a file by putting the new bytes in a sibling file and swapping that file in only on
 * commit. createReplacingFile picks the sibling name "~zq" plus four hex digits plus ".tmp" in the
 * target's folder, opened exclusively with CREATE_NEW and retried on name clashes. ReplacingFile
 * writes in chunks; commit flushes and closes, then replaces an existing target or moves the
 * sibling into the free name. Without a successful commit, the destructor deletes the sibling.
 * makeTempFile and tempFolder wrap the system's temp-file calls.
 */
#include "platform/files.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

namespace {

using windows::errorText;
using windows::wide;

class ReplacingFile final : public OutputFile {
  public:
    // Takes ownership of `file`: it is closed by failed, commit or the destructor.
    ReplacingFile(std::wstring target, std::wstring beside, HANDLE file)
        : target_(std::move(target)), beside_(std::move(beside)), file_(file) {}
    ~ReplacingFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
        // committed_ is true only after the sibling has become the target, so a failed or
        // abandoned write removes the sibling.
        if (!committed_) ::DeleteFileW(beside_.c_str());
    }

    bool write(std::string_view bytes) override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
        while (!bytes.empty()) {
            DWORD written = 0;
            // Capped at 1 << 20 bytes so the count fits a DWORD; 3 MiB goes in three calls, and a
            // partial write sends its remainder on the next pass.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            // failed records the error and closes the handle, so any later write or commit fails
            // at its first check.
            if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr)) return failed();
            bytes.remove_prefix(written);
        }
        return true;
    }

    bool commit() override {
        // Commits once only; after an earlier failure the handle is already closed.
        if (file_ == INVALID_HANDLE_VALUE || committed_) return false;
        // The data is flushed to disk before the swap, so the target is not replaced by contents
        // still in the cache.
        bool ok = ::FlushFileBuffers(file_) || failed();
        ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!ok) return false;
        // ReplaceFile keeps the replaced file's attributes and access rights. A folder in
        // the file's place is not replaced.
        const DWORD existing = ::GetFileAttributesW(target_.c_str());
        // A folder at the target's path fails with ERROR_ACCESS_DENIED set, so failed reports that
        // code.
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            ok = failed();
        } else if (existing != INVALID_FILE_ATTRIBUTES)
            ok = ::ReplaceFileW(target_.c_str(), beside_.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
                 failed();
        else
            ok =
                ::MoveFileExW(beside_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) || failed();
        // On failure committed_ stays false, and the destructor deletes the sibling.
        committed_ = ok;
        return ok;
    }

    const std::string& error() const override { return error_; }

  private:
    // Always returns false, so a call can end as `ok = call() || failed()`.
    bool failed() {
        error_ = errorText(::GetLastError());
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
        }
        return false;
    }

    std::wstring target_;
    std::wstring beside_;
    HANDLE file_;
    bool committed_ = false;
    std::string error_;
};

// The system's extended form of a full path ("\\?\C:\...", "\\?\UNC\server\..."), which no
// MAX_PATH bounds: the new contents' short sibling may be longer than the target's own name.
std::wstring extendedPath(const std::wstring& path) {
    // Asked with size 0, the call returns the length the buffer needs, NUL included.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The second call returns the length without the NUL; a value of size or more means the buffer
    // no longer fits.
    if (n == 0 || n >= size) return path;
    full.resize(n);
    if (full.rfind(L"\\\\?\\", 0) == 0) return full;
    // "\\server\share\f" becomes "\\?\UNC\server\share\f"; a drive path such as "C:\d\f" becomes
    // "\\?\C:\d\f".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// A short name, unused for now, beside the target: "~zq" and four hex digits.
std::wstring besideName(const std::wstring& target, unsigned attempt) {
    const std::wstring full = extendedPath(target);
    const auto slash = full.find_last_of(L"\\/");
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    // Tick count plus attempt, cut to 16 bits, so attempts within one tick differ by their attempt
    // number; 0x1a2b gives "~zq1a2b".
    const unsigned unique = (::GetTickCount() + attempt) & 0xFFFF;
    std::wstring name = L"~zq";
    for (int shift = 12; shift >= 0; shift -= 4) name += kDigits[(unique >> shift) & 0xF];
    // The folder part keeps its trailing separator; with no separator, the name stands alone.
    return full.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + name + L".tmp";
}

}  // namespace

std::unique_ptr<OutputFile> createReplacingFile(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = errorText(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::wstring target = wide(path);
    // As Windows bounds a path: MAX_PATH counts the terminating NUL.
    if (target.size() >= MAX_PATH) {
        error = errorText(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    // Only a taken name (ERROR_FILE_EXISTS) leads to another attempt; any other error, or 100
    // clashes, reports the last error.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring beside = besideName(target, attempt);
        // CREATE_NEW never overwrites an existing file, and share mode 0 keeps other openers out
        // while it is open.
        const HANDLE file = ::CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::make_unique<ReplacingFile>(target, beside, file);
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = errorText(::GetLastError());
    return nullptr;
}

std::optional<std::string> makeTempFile(const std::string& folder, const std::string& prefix) {
    wchar_t name[MAX_PATH + 1] = {};
    // With a unique number of 0, the system also creates the empty file under the returned name.
    if (::GetTempFileNameW(wide(folder).c_str(), wide(prefix).c_str(), 0, name) == 0)
        return std::nullopt;
    return windows::utf8(name);
}

std::string tempFolder() {
    wchar_t path[MAX_PATH + 2] = {};
    // The path comes back with a trailing backslash, which the loop below strips; a failure
    // returns 0 and gives an empty folder.
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
    std::wstring folder(path, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return windows::utf8(folder);
}

}  // namespace platform
