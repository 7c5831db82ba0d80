#pragma once
// Where a program without a console keeps its one-line messages (the Windows service, the
// Windows panel's plant trouble): a file whose lines are stamped with the time (UTC); the
// previous one is kept as FILE.old once it passes 1 MB.

#include <fstream>
#include <streambuf>
#include <string>

namespace plant {

class LogFile final : public std::streambuf {
  public:
    explicit LogFile(const std::string& path);  // its folder is made when missing
    bool open() const { return file_.is_open(); }

  protected:
    int overflow(int c) override;

  private:
    std::ofstream file_;
    bool lineStart_ = true;
};

// The panel's plant trouble: one line on standard error, and on Windows, where a windowed
// program has none, also in %LOCALAPPDATA%\ZQ Control Panel\plant.log.
void TellTrouble(const std::string& line);

}  // namespace plant
