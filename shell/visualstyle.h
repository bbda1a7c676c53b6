#pragma once

class QApplication;

namespace varnel {

// The program's look: Qt's Fusion style with the "Varnel" style sheet. A sheet that cannot be
// read leaves the default look.
void applyVisualStyle(QApplication &app);

} // namespace varnel
