/*
 * Runs the monitor body under the Windows service control manager. RunAsWindowsService stores
 * pointers to the body and stop callbacks in the file-level Service and blocks in
 * StartServiceCtrlDispatcherW, which calls serviceMain. serviceMain registers the control handler,
 * reports running, runs the body with output to the log file, and reports stopped with the body's
 * status. A stop or shutdown request reports stop pending and calls the stop callback, which is
 * expected to make the body return.
 */
#include "zqctl/windows_service.h"

#include <windows.h>

#include <ostream>

#include "plant/log_file.h"
#include "plant/plant_config.h"
#include "zqctl/zqctl.h"

namespace zqctl {

namespace {

// The dispatcher offers no context to serviceMain, so one file-level instance carries the
// callbacks and the status between the three functions.
struct Service {
    const std::function<int(std::ostream&)>* body = nullptr;
    const std::function<void()>* stop = nullptr;
    SERVICE_STATUS_HANDLE handle = nullptr;
    SERVICE_STATUS status{};
    int exit = kOk;

    // Stop and shutdown are accepted only while running; a non-zero exitCode is reported as a
    // service-specific error carrying that code, and stopping asks for 2000 ms.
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
    // Interrogate succeeds so the manager can query the status; every other control is declined.
    return code == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    // An own-process service may register under an empty name, as the table below does.
    service.handle = ::RegisterServiceCtrlHandlerExW(L"", control, nullptr);
    if (!service.handle) return;
    service.report(SERVICE_RUNNING);
    plant::LogFile log(ServiceLogPath());
    // A log that fails to open leaves the stream without a buffer, so the body's writes are
    // dropped and it still runs.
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
    // The dispatcher returns only after serviceMain reported stopped, so service.exit then holds
    // the body's status.
    if (::StartServiceCtrlDispatcherW(table)) return service.exit;
    // This is reached when the program was started from a console rather than by the manager.
    err << "zqctl: --service: not started by the service control manager (error "
        << ::GetLastError() << "); run it without --service from a console\n";
    return kUsage;
}

}  // namespace zqctl
