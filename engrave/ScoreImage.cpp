/*
 * Turns a score into a PNG or SVG picture. WriteScoreImage checks the suffix first, lays the score
 * out as systems, adds up their size and has Draw paint them on a QImage or a QSvgGenerator.
 * Either format is encoded into one buffer in memory, and the file is written from it afterwards,
 * so a failed encoding leaves the target untouched.
 */
#include "engrave/ScoreImage.h"

#include "engrave/Engraver.h"
#include "output/AtomicFile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <vector>

namespace varto {

namespace {

constexpr double kSpace = 10;       // staff space, in pixels at 1x
constexpr double kMaxWidth = 1400;  // a system at most this wide
constexpr double kPixelRatio = 2.0; // PNG pixels per drawing unit: sharp on dense screens

// Takes what follows the last dot of the whole path: "a/Sheet.PNG" gives "png". A path with no dot
// gives an empty text, which WriteScoreImage refuses.
std::string Suffix(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    std::string s = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

void Draw(QPainter& p, const std::vector<CStaffLayout>& systems, const CEngraveStyle& style,
          double pixelRatio) {
    CDrawOptions options;
    options.font = style.font;
    options.pixelRatio = pixelRatio;
    double y = 0;
    for (const CStaffLayout& s : systems) {
        // y already counts from the top of the picture, so the shift must be undone before the
        // next system or the shifts would add up.
        p.save();
        p.translate(0, y);
        DrawStaff(p, s, options);
        p.restore();
        y += s.size.height();
    }
}

} // namespace

bool WriteScoreImage(const CScore& score, const std::string& path, std::string& error) {
    const std::string suffix = Suffix(path);
    if (suffix != "png" && suffix != "svg") {
        error = "cannot write " + path + ": a picture is .png or .svg";
        return false;
    }
    CEngraveStyle style;
    style.space = kSpace;
    // A score without chords still gives a picture: the single staff of LayoutStaff.
    const std::vector<CStaffLayout> systems =
        score.chords.empty() ? std::vector<CStaffLayout>{LayoutStaff(score, style)}
                             : LayoutSystems(score, style, kMaxWidth);
    double width = 0, height = 0;
    for (const CStaffLayout& s : systems) {
        width = std::max(width, s.size.width());
        height += s.size.height();
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == "png") {
        // The image has kPixelRatio pixels per unit, so 700 by 120 units become 1400 by 240
        // pixels. With the ratio set on the image, Draw works in the same units as for SVG.
        QImage image(QSizeF(width * kPixelRatio, height * kPixelRatio).toSize(),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(kPixelRatio);
        image.fill(Qt::white);
        QPainter p(&image);
        Draw(p, systems, style, kPixelRatio);
        p.end();
        if (!image.save(&buffer, "PNG")) {
            error = "cannot write " + path + ": the image could not be encoded";
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSizeF(width, height).toSize());
        svg.setViewBox(QRectF(0, 0, width, height));
        svg.setTitle(QString::fromUtf8(score.key.name));
        svg.setDescription(QStringLiteral("Varto"));
        QPainter p(&svg);
        p.fillRect(QRectF(0, 0, width, height), Qt::white);
        Draw(p, systems, style, 0);
        // The generator writes its document out when painting ends, so the buffer is complete only
        // from here on.
        p.end();
    }
    return WriteFileAtomically(
        path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

} // namespace varto
