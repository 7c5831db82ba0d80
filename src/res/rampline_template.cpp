/*
 * Builds the Rampline editor's dialog template once: a grid fills most of the window above a row
 * of Cancel, Clear Table and OK buttons. The function-local static is built on the first call, and
 * every later call returns the same object by reference.
 */
#include "platform/platform.h"
#include "res/resource.h"
#include "res/resources.h"

namespace res {

using namespace platform;

const DialogTemplate& ramplineTemplate() {
    // The grid spans 7 to 316 across a width of 323, the same 7-unit margins the OK button keeps
    // (266 + 50 = 316).
    static const DialogTemplate t{
        IDD_RAMPLINE,
        "Rampline",
        323,
        234,
        "MS Shell Dlg",
        8,
        kCaption | kSystemMenu | kModalFrame,
        {
            {IDC_RAMPLINE_GRID, ControlKind::Grid, "", {7, 7, 309, 201}, kTabStop},
            {IDCANCEL, ControlKind::PushButton, "Cancel", {7, 213, 50, 14}, kTabStop},
            {IDC_CLEAR_TABLE, ControlKind::PushButton, "Clear Table", {137, 214, 50, 14}, kTabStop},
            {IDOK, ControlKind::DefaultPushButton, "OK", {266, 213, 50, 14}, kTabStop},
        },
    };
    return t;
}

}  // namespace res
