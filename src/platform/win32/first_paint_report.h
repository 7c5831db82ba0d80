#pragma once
// Start-up measurement, as the Qt backend has it: with ZQ_REPORT_FIRST_PAINT set to the
// launch time (nanoseconds since the Unix epoch, e.g. `date +%s%N`), the first dialog to
// paint reports on stderr, once its first paint is done, the milliseconds since launch, the
// peak working set and the window's title, and the program ends:
//   first paint: 41.7 ms, VmHWM: 38512 kB, window: ZQ Control Panel
// Without the variable nothing changes. Call on the thread that makes the windows.

namespace platform::win32 {

void reportFirstPaintIfAsked();

}  // namespace platform::win32
