/*
 * Runs the Settings window against the unit that deviceIndex names. On opening, it reads PLC
 * logic, PLC delay and, for new enough software, the head association into its fields, and it
 * starts a one-second timer that shows the unit's clock. Closing a list and leaving the delay box
 * update those fields as the operator edits, while the clock button writes the PC's local time
 * into the unit at once. Nothing else reaches the unit until OK, which writes the fields back only
 * if the unit is still the one the window opened on.
 */
#include "settings/settings_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/device/library_text.h"
#include "core/rules/clock_text.h"
#include "core/rules/delay_validation.h"
#include "core/rules/plc_choices.h"
#include "res/resource.h"
#include "res/resources.h"

namespace settings {

using namespace res;

namespace {

constexpr std::uint16_t kHeadAssociationFromVersion = 101;

}  // namespace

CSettings::CSettings(platform::Platform& platform) : Dialog(platform, settingsTemplate()) {
    // Each handler is registered for a range of one control, so the first and last IDs are the
    // same.
    onClicked(IDC_SET_SYSTEM_TIME, IDC_SET_SYSTEM_TIME, [this](int) { OnSetSystemTime(); });
    onCloseUp(IDC_PLC_LOGIC, IDC_PLC_LOGIC, [this](int) {
        // The list position itself is stored as the setting, so the choices must stay in the order
        // the unit numbers them.
        plcLogic = static_cast<std::uint8_t>(ui().comboSelection(IDC_PLC_LOGIC));
    });
    onCloseUp(IDC_HEAD_ASSOCIATION, IDC_HEAD_ASSOCIATION, [this](int) {
        headAssociation = static_cast<std::uint8_t>(ui().comboSelection(IDC_HEAD_ASSOCIATION));
    });
    onKillFocus(IDC_PLC_DELAY, IDC_PLC_DELAY, [this](int) { OnDelayKillFocus(); });
}

bool CSettings::OnInitDialog() {
    Dialog::OnInitDialog();
    platform::Window& w = ui();

    w.resetComboContent(IDC_PLC_LOGIC);
    std::uint8_t logic = 0;
    // A failed read leaves the list empty and plcLogicRead_ false, so OnOK later leaves the unit's
    // PLC logic untouched.
    plcLogicRead_ = unit().getPlcLogic(logic);
    if (plcLogicRead_) {
        plcLogic = logic;
        for (const char* entry : kPlcLogicChoices) w.addComboString(IDC_PLC_LOGIC, entry);
        w.setComboSelection(IDC_PLC_LOGIC, plcLogic);
    }

    w.resetComboContent(IDC_LANGUAGE);
    w.addComboString(IDC_LANGUAGE, "English");
    w.setComboSelection(IDC_LANGUAGE, 0);

    std::int16_t delay = 0;
    unit().getPlcDelay(delay);
    plcDelay = delay;
    // Sixteen bytes hold any int16_t in decimal; the longest, -32768, needs seven bytes with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", plcDelay);
    w.setText(IDC_PLC_DELAY, text);

    // The list and its label are hidden in the template and become visible only here, after the
    // unit's value has been read.
    if (hasHeadAssociation()) {
        std::uint8_t association = 0;
        unit().getHeadAssociation(association);
        headAssociation = association;
        w.setVisible(IDC_HEAD_ASSOCIATION, true);
        w.setVisible(IDC_HEAD_ASSOCIATION_LABEL, true);
        for (const char* entry : kHeadAssociationChoices)
            w.addComboString(IDC_HEAD_ASSOCIATION, entry);
        w.setComboSelection(IDC_HEAD_ASSOCIATION, headAssociation);
    }

    // The date box keeps the template's empty text until the first tick, one second after opening.
    w.setTimer(kClockTimer, 1000);
    return true;
}

bool CSettings::PreTranslateMessage(const platform::KeyMessage& message) {
    if (message.virtualKey == platform::kVkReturn) return true;  // Enter never closes it
    return Dialog::PreTranslateMessage(message);
}

void CSettings::OnTimer(unsigned) {
    // The extra zeroed byte terminates the text even when the unit fills all kClockTextSize bytes.
    char buffer[device::kClockTextSize + 1] = {};
    if (unit().getClock(buffer))
        ui().setText(IDC_DATE_TIME, device::fromLibraryText(buffer, device::kClockTextSize));
}

void CSettings::OnSetSystemTime() {
    const std::string text = UnitClockText(platform().localTime());
    char buffer[device::kClockTextSize] = {};
    // At most kClockTextSize - 1 bytes are copied, so the buffer's last byte stays zero and a
    // longer text is cut short.
    const std::size_t length = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), length);
    unit().setClock(buffer, static_cast<int>(length));
}

void CSettings::OnDelayKillFocus() {
    // Only a Store outcome changes plcDelay; any other outcome replaces the box's text with the
    // one CheckDelay returns and shows its message.
    const DelayCheck check = CheckDelay(ui().text(IDC_PLC_DELAY), plcDelay);
    if (check.outcome == DelayCheck::Outcome::Store) {
        plcDelay = check.value;
        return;
    }
    ui().setText(IDC_PLC_DELAY, check.boxText);
    showError(check.message.c_str());
}

void CSettings::showError(const char* text) {
    platform().messageBox(this, text, "Error", platform::MessageBoxButtons::Ok);
}

bool CSettings::hasHeadAssociation() const {
    return softwareVersion >= kHeadAssociationFromVersion;
}

template <typename T>
void CSettings::writeSetting(bool (device::Unit::*set)(T) const,
                             bool (device::Unit::*get)(T&) const, T value, const char* failure) {
    const device::Unit u = unit();
    // The set and get are passed as pointers to member functions, so one template serves the
    // uint8_t logic and association and the int16_t delay.
    if ((u.*set)(value)) return;
    // A set the unit refused is read back; only a different value that it reports is told.
    T back{};
    // If the read-back also fails, or the unit reports the value it was sent, no message is shown.
    if ((u.*get)(back) && back != value) showError(failure);
}

void CSettings::OnOK() {
    // A unit gone meanwhile gets nothing (its device index may name another unit by now),
    // and the operator is told what was not kept.
    if (stillConnected && !stillConnected()) {
        // The delay is always listed, so items is never empty and items[0] always exists.
        std::vector<std::string> items;
        if (plcLogicRead_) items.push_back("PLC logic");
        items.push_back("PLC delay " + std::to_string(plcDelay));
        if (hasHeadAssociation()) items.push_back("PLC head association");
        std::string what = items[0];
        // With all three settings and a delay of 250, this gives "PLC logic, PLC delay 250 and PLC
        // head association were"; with the delay alone, it gives "PLC delay 250 was".
        for (std::size_t i = 1; i < items.size(); ++i)
            what += (i + 1 == items.size() ? " and " : ", ") + items[i];
        what += items.size() == 1 ? " was" : " were";
        showError(("The ZQ700 is no longer connected. The " + what + " not written.").c_str());
        Dialog::OnOK();
        return;
    }
    using device::Unit;
    // The settings are written in the order logic, delay, association, and each one is tried even
    // when an earlier one failed.
    if (plcLogicRead_)
        writeSetting(&Unit::setPlcLogic, &Unit::getPlcLogic, plcLogic,
                     "Error Setting PLC Logic Levels!");
    writeSetting(&Unit::setPlcDelay, &Unit::getPlcDelay, plcDelay, "Error Setting PLC Delay Time!");
    if (hasHeadAssociation())
        writeSetting(&Unit::setHeadAssociation, &Unit::getHeadAssociation, headAssociation,
                     "Error Setting PLC Head Association!");
    Dialog::OnOK();
}

}  // namespace settings
