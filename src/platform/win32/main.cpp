/*
 * Windows entry point: hands the whole run to the win32 backend's runApplication.
 */
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return platform::win32::runApplication();
}
