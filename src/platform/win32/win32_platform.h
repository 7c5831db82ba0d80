#pragma once
// The platform of the Windows program: dialogs made by the dialog manager, a modal loop of
// the layer's own (keys go to the dialog before the dialog manager's navigation), message
// boxes, the shell's dialogs, timers and files.

#include <map>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace platform::win32 {

class Win32Window;

class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(ModuleLoader& loader);
    ~Win32Platform() override;

    int runModal(Dialog& dialog) override;
    void create(Dialog& dialog, Dialog* parent = nullptr) override;
    void destroy(Dialog& dialog) override;
    int messageBox(Dialog* owner, const std::string& text, const std::string& caption,
                   MessageBoxButtons buttons) override;
    void sleep(unsigned ms) override;
    ModuleLoader& moduleLoader() override { return loader_; }
    std::optional<std::string> browseForFolder(Dialog* owner, const std::string& title) override;
    std::optional<std::string> createTempFile(const std::string& prefix) override;
    std::unique_ptr<OutputFile> createFile(const std::string& path, std::string& error) override;
    void openWithDesktop(Dialog& owner, const std::string& path,
                         std::function<void(bool opened)> told) override;
    void setBusyCursor(bool busy) override;
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::string& typeLabel) override;
    bool fileNamesCaseSensitive() const override { return false; }
    std::size_t longestPath() const override { return MAX_PATH - 1; }  // and its NUL
    std::tm localTime() override;

    Win32Window* windowOf(const Dialog& dialog) const;
    bool isModal(const Win32Window& window) const;
    // The window of the layer's that holds `w`, or nullptr.
    Win32Window* windowHolding(HWND w) const;
    // Handles one message as the modal loop does: the dialog's keys first, then the dialog
    // manager's navigation, then the window itself.
    void dispatch(MSG& message);
    // Handles every message waiting now.
    void processPending();

  private:
    Win32Window* open(Dialog& dialog, HWND owner);
    bool preTranslate(MSG& message);

    ModuleLoader& loader_;
    std::map<const Dialog*, std::unique_ptr<Win32Window>> windows_;
    std::vector<Win32Window*> modalStack_;
    int busy_ = 0;
    HCURSOR cursorBeforeBusy_ = nullptr;
};

// The program's entry: runs the application object on Win32.
int runApplication();

}  // namespace platform::win32
