// Drawing a worksheet (output/Worksheet.h) page by page: each page has the sheet's title, its
// topic and task, the sheet's code and the page number, and over each exercise its number, key
// and meter; the answer key adds each exercise's seed, so that any exercise can be composed
// again. The student's sheet never shows the answer. Qt Gui only: it draws on a QPdfWriter or a
// QPrinter, and needs no display.
#pragma once

#include "output/Worksheet.h"

#include <QPointF>

#include <string>
#include <vector>

class QPagedPaintDevice;

namespace varto {

// Where the noteheads of each page stand, in points from the page's top left: what a test
// finds inked in the printed page.
struct CWorksheetPages {
    int count = 0;
    std::vector<std::vector<QPointF>> heads; // by page
};

// Draws the sheet (or with `answers` its key) page by page on `device`, which must be open for
// painting, on the paper the device has (WriteWorksheetPdf sets the sheet's).
CWorksheetPages PaintWorksheet(QPagedPaintDevice& device, const CWorksheet& sheet, bool answers);

// The sheet as a PDF file, written atomically. False with the reason when it cannot be written.
bool WriteWorksheetPdf(const std::string& path, const CWorksheet& sheet, bool answers,
                       std::string& error, CWorksheetPages* pages = nullptr);

} // namespace varto
