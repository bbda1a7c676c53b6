#pragma once

class QCoreApplication;

namespace varnel {

// Qt's own Turkish texts (file dialogs, context menus of text boxes) from the system's Qt
// translations. False when they are not installed: Qt then speaks English.
bool loadQtTurkish(QCoreApplication &app);

} // namespace varnel
