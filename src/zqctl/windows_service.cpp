#include "zqctl/windows_service.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "plant/plant_config.h"
#include "plant/unit_events.h"
#include "zqctl/zqctl.h"

namespace zqctl {

namespace {

constexpr std::uintmax_t kLogKeptBytes = 1024 * 1024;

// Stamps each line with the time it was begun, and writes each line out whole.
class StampedLog final : public std::streambuf {
  public:
    explicit StampedLog(const std::filesystem::path& path)
        : file_(path, std::ios::binary | std::ios::app) {}
    bool open() const { return file_.is_open(); }

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        if (lineStart_) file_ << plant::UtcNow() << ' ';
        lineStart_ = c == '\n';
        if (lineStart_) {
            file_ << "\r\n";
            file_.flush();
        } else {
            file_.put(static_cast<char>(c));
        }
        return file_ ? c : traits_type::eof();
    }

  private:
    std::ofstream file_;
    bool lineStart_ = true;
};

struct Service {
    const std::function<int(std::ostream&)>* body = nullptr;
    const std::function<void()>* stop = nullptr;
    SERVICE_STATUS_HANDLE handle = nullptr;
    SERVICE_STATUS status{};
    int exit = kOk;

    void report(DWORD state, DWORD exitCode = 0) {
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
        status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = exitCode;
        status.dwWaitHint = state == SERVICE_STOP_PENDING ? 2000 : 0;
        ::SetServiceStatus(handle, &status);
    }
};
Service service;

DWORD WINAPI control(DWORD code, DWORD, void*, void*) {
    if (code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_SHUTDOWN) {
        service.report(SERVICE_STOP_PENDING);
        (*service.stop)();
        return NO_ERROR;
    }
    return code == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    service.handle = ::RegisterServiceCtrlHandlerExW(L"", control, nullptr);
    if (!service.handle) return;
    service.report(SERVICE_RUNNING);
    const std::filesystem::path path = std::filesystem::u8path(ServiceLogPath());
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (std::filesystem::file_size(path, ignored) > kLogKeptBytes && !ignored)
        std::filesystem::rename(path, path.string() + ".old", ignored);
    StampedLog log(path);
    std::ostream out(log.open() ? &log : nullptr);
    service.exit = (*service.body)(out);
    service.report(SERVICE_STOPPED, static_cast<DWORD>(service.exit));
}

}  // namespace

std::string ServiceLogPath() {
    return plant::PlantDataFolder() + "\\monitor.log";
}

int RunAsWindowsService(const std::function<int(std::ostream& log)>& body,
                        const std::function<void()>& stop, std::ostream& err) {
    service.body = &body;
    service.stop = &stop;
    wchar_t name[] = L"";
    const SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
    if (::StartServiceCtrlDispatcherW(table)) return service.exit;
    err << "zqctl: --service: not started by the service control manager (error "
        << ::GetLastError() << "); run it without --service from a console\n";
    return kUsage;
}

}  // namespace zqctl
