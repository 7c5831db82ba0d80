// Custom actions of the installer for the plant's view: the public properties BROKER,
// TOPIC_PREFIX, CLIENT_ID, BROKER_USER, PASSWORD_FILE and TLS_CA become
// %ProgramData%\ZQ Control Panel\plant.conf, which the panel and the PlantMonitor service
// read; MONITOR_AUTOSTART=1 makes the service start with Windows (and now).
//
// The file is written only when BROKER is given: a repair or an upgrade without it keeps
// the file IT may have edited. Its lines are checked with the programs' own reader before
// anything is installed, so a wrong value fails the installation naming its property.

// clang-format off
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "msi_property.h"
#include "plant/plant_config.h"
#include "platform/windows/wide_text.h"

namespace {

using platform::windows::utf8;
using platform::windows::wide;

struct Setting {
    const wchar_t* property;
    const char* key;
};
// In the file's order: a line's number names its property.
constexpr Setting kSettings[] = {
    {L"BROKER", "broker"},        {L"TOPIC_PREFIX", "topic_prefix"},   {L"CLIENT_ID", "client_id"},
    {L"BROKER_USER", "username"}, {L"PASSWORD_FILE", "password_file"}, {L"TLS_CA", "tls_ca"},
};

void say(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text) {
    const MSIHANDLE record = MsiCreateRecord(1);
    if (!record) return;
    MsiRecordSetStringW(record, 0, text.c_str());
    MsiProcessMessage(install, kind, record);
    MsiCloseHandle(record);
}

}  // namespace

// Immediate: composes the file from the properties and checks it; the deferred action gets
// "PATH|TEXT" in its CustomActionData. Nothing when BROKER is not given.
extern "C" __declspec(dllexport) UINT __stdcall PlanPlantSettings(MSIHANDLE install) {
    if (MsiProperty(install, L"BROKER").empty()) return ERROR_SUCCESS;
    std::string text = "# The plant's MQTT broker, written by the installer from its properties\n";
    std::vector<const wchar_t*> lineProperty{nullptr,
                                             nullptr};  // lines count from 1; 1 is the comment
    for (const Setting& setting : kSettings) {
        const std::string value = utf8(MsiProperty(install, setting.property));
        if (value.empty()) continue;
        for (const char c : value) {
            if (static_cast<unsigned char>(c) < 0x20) {
                say(install, INSTALLMESSAGE_ERROR,
                    std::wstring(setting.property) + L" holds a control character");
                return ERROR_INSTALL_FAILURE;
            }
        }
        text += std::string(setting.key) + " = " + value + "\n";
        lineProperty.push_back(setting.property);
    }
    // The password file need not exist yet: only the lines are checked here.
    std::string problem;
    const auto config = plant::ReadPlantConfig(
        text, "zq-control-panel", problem,
        [](const std::string&) { return std::optional<std::string>(std::string()); });
    if (!config) {
        std::wstring named = L"The plant's broker";
        const std::size_t colon = problem.find(':');
        if (problem.rfind("line ", 0) == 0 && colon != std::string::npos) {
            const std::size_t line = std::stoul(problem.substr(5, colon - 5));
            if (line < lineProperty.size() && lineProperty[line]) named = lineProperty[line];
            problem = problem.substr(colon + 2);
        }
        say(install, INSTALLMESSAGE_ERROR, named + L": " + wide(problem));
        return ERROR_INSTALL_FAILURE;
    }
    const std::wstring path =
        MsiProperty(install, L"CommonAppDataFolder") + L"ZQ Control Panel\\plant.conf";
    MsiSetPropertyW(install, L"WritePlantSettings", (path + L"|" + wide(text)).c_str());
    return ERROR_SUCCESS;
}

// Deferred, as the system: writes the file whole (its folder made first), lines ending CR LF.
extern "C" __declspec(dllexport) UINT __stdcall WritePlantSettings(MSIHANDLE install) {
    const std::wstring data = MsiProperty(install, L"CustomActionData");
    const std::size_t bar = data.find(L'|');
    if (bar == std::wstring::npos) return ERROR_SUCCESS;
    const std::filesystem::path path(data.substr(0, bar));
    std::string text;
    for (const char c : utf8(data.substr(bar + 1))) {
        if (c == '\n') text += '\r';
        text += c;
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path fresh = path.wstring() + L".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) error = std::make_error_code(std::errc::io_error);
    }
    if (!error && !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        error = std::error_code(int(GetLastError()), std::system_category());
    if (!error) return ERROR_SUCCESS;
    say(install, INSTALLMESSAGE_ERROR, path.wstring() + L" could not be written");
    return ERROR_INSTALL_FAILURE;
}

// Deferred, as the system, once the service is installed: it starts with Windows, and now.
extern "C" __declspec(dllexport) UINT __stdcall StartMonitorAutomatically(MSIHANDLE install) {
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE service =
        manager ? OpenServiceW(manager, L"ZQ700Monitor", SERVICE_CHANGE_CONFIG | SERVICE_START)
                : nullptr;
    const bool configured =
        service &&
        ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (configured && !StartServiceW(service, 0, nullptr) &&
        GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        say(install, INSTALLMESSAGE_INFO,
            L"ZQ700Monitor did not start now; it starts with Windows");
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    if (configured) return ERROR_SUCCESS;
    say(install, INSTALLMESSAGE_ERROR, L"ZQ700Monitor could not be set to start with Windows");
    return ERROR_INSTALL_FAILURE;
}
