// A score as a picture: a PNG image or an SVG drawing, the systems one under the other on
// white, for a web page, a handout or a slide.
#pragma once

#include "output/Score.h"

#include <string>

class QPainter;

namespace varto {

// Writes `path` as PNG or SVG, as its suffix says (".png", ".svg", any case), atomically. False
// with the reason for another suffix or a file that cannot be written.
bool WriteScoreImage(const CScore& score, const std::string& path, std::string& error);

} // namespace varto
