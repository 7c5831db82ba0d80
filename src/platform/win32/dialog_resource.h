#pragma once
// A dialog template as the Windows dialog manager reads it (DLGTEMPLATEEX with its
// DLGITEMTEMPLATEEX items), built in memory from the layer's template: the system then makes
// the window and its controls at their dialog-unit places, in tab order, with the dialog font.

#include <cstdint>
#include <vector>

#include "platform/dialog_template.h"

namespace platform::win32 {

// The template's bytes, DWORD-aligned as the dialog manager wants them.
std::vector<std::uint32_t> buildDialogResource(const DialogTemplate& dialogTemplate);

}  // namespace platform::win32
