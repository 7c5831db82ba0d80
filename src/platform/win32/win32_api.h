#pragma once
// The Windows headers the backend uses, in the order they need. Their dialog-result macros
// (IDOK, IDCANCEL, IDYES, IDNO) would hide the layer's constants of the same names and
// values: they are taken back, and the layer's constants serve both.

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#undef IDOK
#undef IDCANCEL
#undef IDYES
#undef IDNO
