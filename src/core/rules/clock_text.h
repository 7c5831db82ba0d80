#pragma once
// Times as the unit and the settings file take them, in English whatever the desktop's
// language: the unit's clock is set from "Mar 07, 2016 09:05".

#include <ctime>
#include <string>

namespace settings {

// "%b %d, %Y %H:%M" with English month abbreviations.
std::string UnitClockText(const std::tm& at);
// "%Y-%m-%d" and "%H:%M:%S".
std::string DateText(const std::tm& at);
std::string TimeText(const std::tm& at);

}  // namespace settings
