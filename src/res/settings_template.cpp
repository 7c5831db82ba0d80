/*
 * Builds the Settings window's template once: three group boxes for PLC, date and time, and
 * language, each with its labelled controls, plus Cancel and OK along the bottom. The PLC head
 * association list and its label start hidden, and the dialog shows them only for units whose
 * software has that setting.
 */
#include "platform/platform.h"
#include "res/resource.h"
#include "res/resources.h"

namespace res {

using namespace platform;

const DialogTemplate& settingsTemplate() {
    // Every drop-down list of this window gets a vertical scroll bar and a tab stop.
    constexpr unsigned kList = kVScroll | kTabStop;
    // This is built on the first call and lives for the rest of the program, so the returned
    // reference stays valid. OK ends at 259 + 50 = 309, the same right edge as the date and
    // language group boxes (116 + 193 = 309).
    static const DialogTemplate t{
        IDD_SETTINGS,
        "Settings",
        316,
        127,
        "MS Shell Dlg",
        8,
        kCaption | kSystemMenu | kModalFrame,
        {
            {IDOK, ControlKind::DefaultPushButton, "OK", {259, 106, 50, 14}, kTabStop},
            {IDCANCEL, ControlKind::PushButton, "Cancel", {7, 106, 50, 14}, kTabStop},
            {IDC_STATIC, ControlKind::GroupBox, "PLC", {7, 7, 104, 96}},
            {IDC_STATIC, ControlKind::GroupBox, "Date and Time", {116, 7, 193, 57}},
            {IDC_STATIC, ControlKind::GroupBox, "Language", {116, 66, 193, 37}},
            {IDC_PLC_LOGIC, ControlKind::DropDownCombo, "", {24, 29, 67, 30}, kList},
            {IDC_STATIC, ControlKind::StaticText, "PLC Logic", {26, 19, 31, 8}},
            {IDC_PLC_DELAY, ControlKind::Edit, "", {24, 55, 67, 14}, kAutoHScroll | kTabStop},
            {IDC_STATIC, ControlKind::StaticText, "PLC Delay Timing", {26, 45, 55, 8}},
            {IDC_DATE_TIME,
             ControlKind::Edit,
             "",
             {129, 27, 167, 14},
             kReadOnly | kAutoHScroll | kTabStop},
            {IDC_STATIC, ControlKind::StaticText, "Current Date and Time", {132, 17, 74, 8}},
            {IDC_SET_SYSTEM_TIME,
             ControlKind::PushButton,
             "Set to Current System Time",
             {129, 45, 167, 14},
             kTabStop},
            {IDC_LANGUAGE, ControlKind::DropDownCombo, "", {129, 80, 167, 30}, kList},
            {IDC_HEAD_ASSOCIATION,
             ControlKind::DropDownCombo,
             "",
             {24, 84, 67, 30},
             kList | kHidden},
            {IDC_HEAD_ASSOCIATION_LABEL,
             ControlKind::StaticText,
             "PLC Head Association",
             {25, 74, 70, 8},
             kHidden},
        },
    };
    return t;
}

}  // namespace res
