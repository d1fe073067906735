// What the window tells the user when the built-in synthesizer cannot open: the audio drivers
// that were tried and what can be done about it, in the window's language; the synthesizer's
// own English reason goes with it as the message's details.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace varto {

// The audio drivers that the reason names as tried, in order; empty when it names none.
QStringList AudioDriversTried(const std::string& reason);

// The advice shown under "Невозможно открыть устройство вывода" for the built-in synthesizer.
QString BuiltInSynthAdvice(const std::string& reason);

} // namespace varto
