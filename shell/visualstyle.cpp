#include "visualstyle.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

// The style sheet lives in a static library, whose resources must be registered by hand.
static void initStyleResources() { Q_INIT_RESOURCE(resources); }

namespace varnel {

void applyVisualStyle(QApplication &app) {
    initStyleResources();
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QFile sheet(QStringLiteral(":/varnel/varnel.qss"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace varnel
