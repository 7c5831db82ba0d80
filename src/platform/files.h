#pragma once
// Files the application writes for the operator, on the operating system at hand.

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// The file `path` written into a file beside it, which replaces it at commit. A file that
// is replaced keeps its permissions; a new one gets the usual mode for new files.
std::unique_ptr<OutputFile> createReplacingFile(const std::string& path, std::string& error);

// Creates a new, empty file in `folder`, named the prefix, unique characters and ".TMP";
// its path.
std::optional<std::string> makeTempFile(const std::string& folder, const std::string& prefix);

// The folder for temporary files: $TMPDIR, else /tmp (Windows: the system's).
std::string tempFolder();

}  // namespace platform
