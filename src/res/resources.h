#pragma once
// The application's resources: dialog templates, the icon and the string table.

#include <string>

#include "platform/dialog_template.h"
#include "platform/icon_image.h"

namespace res {

// The program's name and version as the About box shows it (and --version prints it).
inline constexpr const char* kVersionLine = "ZQ Control Panel, Version 1.0";

const platform::DialogTemplate& aboutBoxTemplate();   // template 100
const platform::DialogTemplate& mainPanelTemplate();  // template 102
const platform::DialogTemplate& ramplineTemplate();   // template 130
const platform::DialogTemplate& settingsTemplate();   // template 131
const platform::IconImage& applicationIcon();         // icon 128
// The same icon drawn at `size` pixels square, for the desktop's icon theme.
platform::IconImage applicationIconAt(int size);
// A string of the string table; empty when there is none with that ID.
std::string loadString(int id);

}  // namespace res
