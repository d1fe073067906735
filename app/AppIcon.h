// The program's icon, in the sizes that come with it.
#pragma once

#include <QIcon>

namespace varto {

QIcon AppIcon();

} // namespace varto
