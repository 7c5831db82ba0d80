#pragma once
// Start-up measurement. With ZQ_REPORT_FIRST_PAINT set to the launch time (nanoseconds since
// the epoch, e.g. `date +%s%N`), the first window to paint reports on stderr, once its first
// paint is done, the milliseconds since launch, the peak resident memory and the window's
// title, and the program ends:
//   first paint: 41.7 ms, VmHWM: 38512 kB, window: ZQ Control Panel
// Without the variable nothing changes.

class QApplication;

namespace platform::qt {

void reportFirstPaintIfAsked(QApplication& application);

}  // namespace platform::qt
