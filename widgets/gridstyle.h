#pragma once

#include <QColor>

namespace varnel::gridstyle {

// The house look of every grid.
inline const QColor kEvenRow(239, 239, 239); // rows 0, 2, 4, ...
inline const QColor kOddRow(255, 255, 255);
inline const QColor kSelectedRow(210, 240, 249);
inline const QColor kSelectedText(0, 0, 0);
inline const QColor kHeaderBackground(179, 18, 31);
inline const QColor kHeaderText(255, 255, 255);
inline const QColor kHeaderLine(125, 12, 22);
inline const QColor kFilterActive(255, 214, 0);
inline const QColor kFocusFrame(200, 16, 46); // the grid with the focus, and its current cell
constexpr int kFontPixels = 13;
constexpr int kHeaderHeight = 40;

} // namespace varnel::gridstyle
