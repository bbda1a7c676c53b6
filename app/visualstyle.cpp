/*
 * Sets the Fusion style when the platform offers it, then the stylesheet from the resources; each
 * step is skipped silently when unavailable.
 */
#include "visualstyle.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

namespace varnel {

void applyVisualStyle(QApplication &app) {
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QFile sheet(QStringLiteral(":/varnel/varnel.qss"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace varnel
