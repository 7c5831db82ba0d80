#include "platform/files.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

namespace {

using windows::errorText;
using windows::wide;

class ReplacingFile final : public OutputFile {
  public:
    ReplacingFile(std::wstring target, std::wstring beside, HANDLE file)
        : target_(std::move(target)), beside_(std::move(beside)), file_(file) {}
    ~ReplacingFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
        if (!committed_) ::DeleteFileW(beside_.c_str());
    }

    bool write(std::string_view bytes) override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr)) return failed();
            bytes.remove_prefix(written);
        }
        return true;
    }

    bool commit() override {
        if (file_ == INVALID_HANDLE_VALUE || committed_) return false;
        bool ok = ::FlushFileBuffers(file_) || failed();
        ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!ok) return false;
        // ReplaceFile keeps the replaced file's attributes and access rights. A folder in
        // the file's place is not replaced.
        const DWORD existing = ::GetFileAttributesW(target_.c_str());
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
        committed_ = ok;
        return ok;
    }

    const std::string& error() const override { return error_; }

  private:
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

}  // namespace

std::unique_ptr<OutputFile> createReplacingFile(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = errorText(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::wstring target = wide(path);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring beside =
            target + L".part" + std::to_wstring(::GetTickCount() % 100000 + attempt);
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
    if (::GetTempFileNameW(wide(folder).c_str(), wide(prefix).c_str(), 0, name) == 0)
        return std::nullopt;
    return windows::utf8(name);
}

std::string tempFolder() {
    wchar_t path[MAX_PATH + 2] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
    std::wstring folder(path, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return windows::utf8(folder);
}

}  // namespace platform
