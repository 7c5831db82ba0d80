#pragma once
// A folder of the test's own in the system's temporary folder, removed with everything in it
// when the test ends; and the names of the files in a folder.

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

class TempFolder {
  public:
    explicit TempFolder(const std::string& stem) {
        std::random_device random;
        namespace fs = std::filesystem;
        for (;;) {
            const fs::path candidate =
                fs::temp_directory_path() / (stem + "-" + std::to_string(random()));
            if (fs::create_directory(candidate)) {
                path_ = candidate.generic_string();
                break;
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    operator const std::string&() const { return path_; }

  private:
    std::string path_;
};

// The names in `folder`, sorted.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The system's reason in a failure message: `posix` (strerror's text) on POSIX systems; on
// Windows the system's own wording, which only has to be there.
inline bool saysReason(const std::string& text, const std::string& before,
                       [[maybe_unused]] const std::string& posix) {
#ifdef _WIN32
    return text.size() > before.size() && text.compare(0, before.size(), before) == 0;
#else
    return text == before + posix;
#endif
}

}  // namespace testing_support
