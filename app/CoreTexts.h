// The window's names of things the core names.
#pragma once

#include <QString>

#include <string>

namespace varto {

// A device as the device list shows it: the built-in synthesizer in the window's language,
// the others by their own names.
QString DeviceDisplayName(const std::string& name);

} // namespace varto
