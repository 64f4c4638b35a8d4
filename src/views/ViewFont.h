#pragma once
// The views' font: the system's sans-serif face at 8 points; column widths are multiples
// of its size in points.

#include <QApplication>
#include <QFont>

namespace orvek {

inline QFont ViewFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

} // namespace orvek
