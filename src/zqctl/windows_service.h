#pragma once
// zqctl monitor as a Windows service (the installer's PlantMonitor feature): the service
// control manager starts it, stops it and is told how it ended. Its messages go to a log
// file, as a service has no console.

#include <functional>
#include <ostream>
#include <string>

namespace zqctl {

// The service's log (plant::LogFile): %ProgramData%\ZQ Control Panel\monitor.log.
std::string ServiceLogPath();

// Runs `body` (its messages into the log) as the service the manager started; the manager's
// stop or the system's shutdown calls `stop`. The body's exit status; kUsage, said on `err`,
// when the program was not started by the service control manager.
int RunAsWindowsService(const std::function<int(std::ostream& log)>& body,
                        const std::function<void()>& stop, std::ostream& err);

}  // namespace zqctl
