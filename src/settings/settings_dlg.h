#pragma once
// The Settings window: the connected unit's PLC logic, PLC delay and PLC head association,
// written on OK, and its clock, shown live and set to the PC's time on request. It calls the
// unit itself through the typed unit; it holds no reference to the panel.

#include <cstdint>
#include <functional>

#include "core/device/device_library.h"
#include "core/device/unit.h"
#include "platform/dialog.h"

namespace settings {

inline constexpr unsigned kClockTimer = 1;

class CSettings : public platform::Dialog {
  public:
    explicit CSettings(platform::Platform& platform);

    // Filled by the panel before DoModal.
    std::uint16_t deviceIndex = 0;
    std::uint16_t softwareVersion = 0;
    // Whether the unit is still the one the window was opened on: the panel's polling goes on
    // while the window is open. Unset: always.
    std::function<bool()> stillConnected;

    // The three settings as the window holds them.
    std::uint8_t plcLogic = 0;         // 0 Normal, 1 Inverted: the list position
    std::int16_t plcDelay = 0;         // milliseconds
    std::uint8_t headAssociation = 0;  // 0 Off, 1 to 4: the list position

    // The library the unit is reached through (the panel's).
    void useLibrary(const device::DeviceLibrary& library) { library_ = &library; }

  protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(const platform::KeyMessage& message) override;
    void OnTimer(unsigned timerId) override;
    void OnOK() override;

  private:
    void OnSetSystemTime();
    void OnDelayKillFocus();
    void showError(const char* text);
    // Units of software above version 100 have a PLC head association.
    bool hasHeadAssociation() const;
    device::Unit unit() const { return device::Unit(*library_, deviceIndex); }
    // Writes one setting, reading it back when the unit refuses it.
    template <typename T>
    void writeSetting(bool (device::Unit::*set)(T) const, bool (device::Unit::*get)(T&) const,
                      T value, const char* failure);
    // Whether the unit's PLC logic was read when the window opened: a setting that was not
    // read is not written either.
    bool plcLogicRead_ = false;
    const device::DeviceLibrary* library_ = nullptr;
};

}  // namespace settings
