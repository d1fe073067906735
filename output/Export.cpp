#include "output/Export.h"

#include "output/Spelling.h"

namespace varto {

const char* const kVoiceNames[4] = {"Basso", "Tenor", "Alto", "Soprano"};

std::string ExportTitle(const CExportSettings& s) {
    return "Varto: " + (s.topicName.empty() ? "Тема " + std::to_string(s.topic + 1) : s.topicName);
}

std::string ExportSubtitle(const CExportSettings& s) {
    std::string text = SpellKey(s.key, s.mode != 0).name;
    text += s.meter ? ", 3/4" : ", 2/4";
    if (s.seed)
        text += ", seed " + std::to_string(*s.seed);
    return text;
}

} // namespace varto
