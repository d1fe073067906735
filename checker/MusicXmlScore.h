// The walk over a parsed MusicXML score: its notes, rests, bars and chord symbols on one clock,
// before they are made into chords. Internal to the readers (and their benchmark, which times the
// walk apart from the parse).
#pragma once

#include "checker/Timeline.h"
#include "checker/Work.h"

#include <string>

namespace pugi {
class xml_document;
}

namespace varto {

// The timeline of a partwise score, its lines numbered top to bottom, and into `work` the key,
// the meter, the given voice and what the walk finds on the way (grace notes). False, with a
// one-line reason in `error`, for a document that is no partwise score, one without notes, or
// one larger than a work may be.
bool MusicXmlTimeline(const pugi::xml_document& doc, CTimeline& timeline, CReadWork& work,
                      std::string& error);

} // namespace varto
