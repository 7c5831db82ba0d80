/*
 * Turns a DialogTemplate into the extended dialog template bytes the Windows dialog manager reads.
 * The header holds the window styles, size, caption and font, and is followed by one item per
 * control in the template's order. controlClass maps each control kind and its layer style flags
 * to a window class and Win32 styles. Writer appends little-endian 16-bit words and NUL-terminated
 * UTF-16 text, and pads to four bytes before each item and at the end. The bytes are handed back
 * as DWORDs, so their storage is aligned as the dialog manager needs.
 */
#include "platform/win32/dialog_resource.h"

#include <cstring>

#include "platform/win32/win32_api.h"
#include "platform/windows/wide_text.h"

namespace platform::win32 {

namespace {

// Collects the template's bytes; word writes the low byte first, so 0x1234 becomes 0x34 then 0x12.
class Writer {
  public:
    void word(std::uint16_t w) {
        bytes_.insert(bytes_.end(), {std::uint8_t(w), std::uint8_t(w >> 8)});
    }
    // Low word first: 0x00010002 is written as 02 00 01 00.
    void dword(std::uint32_t d) {
        word(static_cast<std::uint16_t>(d));
        word(static_cast<std::uint16_t>(d >> 16));
    }
    // Writes each wchar_t as one 16-bit unit, which holds because wchar_t is UTF-16 on Windows,
    // then a 0 unit as the terminator.
    void text(const std::wstring& s) {
        for (wchar_t c : s) word(static_cast<std::uint16_t>(c));
        word(0);
    }
    // Pads with zeros to the next multiple of four; every DLGITEMTEMPLATEEX must start on a DWORD
    // boundary.
    void align() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    // Padding first makes the size a multiple of four, so the memcpy fills exactly bytes_.size() /
    // 4 words and never writes past the vector.
    std::vector<std::uint32_t> take() {
        align();
        std::vector<std::uint32_t> out(bytes_.size() / 4);
        std::memcpy(out.data(), bytes_.data(), bytes_.size());
        return out;
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

// The window class and styles of one control kind, as the resource gives them.
struct ControlClass {
    const wchar_t* className;
    unsigned long style;
    unsigned long exStyle;
};

// Window styles shared by all kinds come first: a control is visible unless kHidden is set. Each
// case then adds the styles of its class, and a flag that means nothing for a kind is ignored
// (kReadOnly counts only for edits).
ControlClass controlClass(const ControlTemplate& c) {
    unsigned long style = WS_CHILD;
    if (!(c.styles & kHidden)) style |= WS_VISIBLE;
    if (c.styles & kDisabled) style |= WS_DISABLED;
    if (c.styles & kGroup) style |= WS_GROUP;
    if (c.styles & kTabStop) style |= WS_TABSTOP;
    if (c.styles & kVScroll) style |= WS_VSCROLL;
    switch (c.kind) {
        case ControlKind::PushButton:
            return {L"BUTTON", style | BS_PUSHBUTTON, 0};
        case ControlKind::DefaultPushButton:
            return {L"BUTTON", style | BS_DEFPUSHBUTTON, 0};
        case ControlKind::Toggle:
            // An auto check box drawn as a push button: it flips its checked state on each click
            // by itself.
            return {L"BUTTON", style | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0};
        case ControlKind::Radio:
            return {L"BUTTON", style | BS_AUTORADIOBUTTON, 0};
        case ControlKind::Edit:
            style |= WS_BORDER;
            if (c.styles & kCentred) style |= ES_CENTER;
            if (c.styles & kReadOnly) style |= ES_READONLY;
            if (c.styles & kAutoHScroll) style |= ES_AUTOHSCROLL;
            return {L"EDIT", style, WS_EX_CLIENTEDGE};
        case ControlKind::MultiLineEdit:
            style |= WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL;
            if (c.styles & kReadOnly) style |= ES_READONLY;
            if (c.styles & kAutoHScroll) style |= ES_AUTOHSCROLL;
            return {L"EDIT", style, WS_EX_CLIENTEDGE};
        case ControlKind::DropDownList:
            return {L"COMBOBOX", style | CBS_DROPDOWNLIST, 0};
        case ControlKind::DropDownCombo:
            return {L"COMBOBOX", style | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
        case ControlKind::Trackbar:
            return {TRACKBAR_CLASSW, style | TBS_VERT | TBS_BOTH | TBS_AUTOTICKS, 0};
        case ControlKind::GroupBox:
            // A frame takes no keyboard focus, so WS_TABSTOP is taken off even when the template
            // asks for it.
            return {L"BUTTON", (style & ~WS_TABSTOP) | BS_GROUPBOX, 0};
        case ControlKind::StaticText: {
            // kCentred wins over kRight: with both set the text is centred, and with neither it is
            // left-aligned.
            style |= c.styles & kCentred ? SS_CENTER : c.styles & kRight ? SS_RIGHT : SS_LEFT;
            if (c.styles & kNoPrefix) style |= SS_NOPREFIX;
            if (c.styles & kVCentred) style |= SS_CENTERIMAGE;
            return {L"STATIC", style, 0};
        }
        case ControlKind::StaticIcon:
            return {L"STATIC", style | SS_ICON, 0};
        case ControlKind::Grid:
            return {WC_LISTVIEWW,
                    style | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0};
    }
    // Reached only for a kind value outside the enumerators; it becomes a plain static control.
    return {L"STATIC", style, 0};
}

}  // namespace

// The header fields are written in the fixed order of DLGTEMPLATEEX; each size and place is cut to
// 16 bits.
std::vector<std::uint32_t> buildDialogResource(const DialogTemplate& t) {
    // DS_SETFONT is what makes the dialog manager read the point size, weight, italic, charset and
    // face written after the caption.
    unsigned long style = WS_POPUP | DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER;
    if (t.windowStyles & kCaption) style |= WS_CAPTION;
    if (t.windowStyles & kSystemMenu) style |= WS_SYSMENU;
    unsigned long exStyle = WS_EX_DLGMODALFRAME;
    if (t.windowStyles & kAppWindow) exStyle |= WS_EX_APPWINDOW;
    if (t.windowStyles & kTopMost) exStyle |= WS_EX_TOPMOST;

    Writer w;
    w.word(1);       // dlgVer
    w.word(0xFFFF);  // signature: the extended template
    w.dword(0);      // helpID
    w.dword(exStyle);
    w.dword(style);
    w.word(static_cast<std::uint16_t>(t.controls.size()));
    // x and y are 0 because DS_CENTER places the window; width and height are in dialog units.
    for (int v : {0, 0, t.width, t.height}) w.word(static_cast<std::uint16_t>(v));
    w.word(0);  // no menu
    w.word(0);  // the dialog class
    w.text(windows::wide(t.caption));
    w.word(static_cast<std::uint16_t>(t.fontPointSize));
    w.word(FW_NORMAL);
    // The italic byte and the charset byte, both 0, packed into one word.
    w.word(0);  // italic, charset
    w.text(windows::wide(t.fontName));
    for (const ControlTemplate& c : t.controls) {
        // Each item starts on a DWORD boundary, after the header's variable-length text or the
        // previous item's.
        w.align();
        const ControlClass k = controlClass(c);
        w.dword(0);  // helpID
        w.dword(k.exStyle);
        w.dword(k.style);
        const DialogRect& r = c.rect;
        for (int v : {r.x, r.y, r.width, r.height}) w.word(static_cast<std::uint16_t>(v));
        // The extended item holds the control ID as a full DWORD.
        w.dword(static_cast<std::uint32_t>(c.id));
        w.text(k.className);
        // An icon's picture comes later (STM_SETICON); its caption must not name a resource.
        w.text(c.kind == ControlKind::StaticIcon ? std::wstring() : windows::wide(c.caption));
        // A creation-data size of 0: no extra bytes follow the item.
        w.word(0);  // no creation data
    }
    return w.take();
}

}  // namespace platform::win32
