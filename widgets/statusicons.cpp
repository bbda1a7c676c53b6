#include "statusicons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace varnel {

namespace {

QColor statusColour(int code, bool known) {
    if (!known)
        return QColor(160, 160, 160);
    switch (code) {
    case 1: return QColor(34, 160, 70);   // Var
    case 6: return QColor(240, 170, 20);  // Azalıyor
    case 2: return QColor(40, 110, 210);  // Telefon Açınız
    case 3: return QColor(130, 80, 190);  // Yolda
    case 5: return QColor(0, 160, 170);   // Tedarik Sürecinde
    case 4: return QColor(120, 90, 60);   // Özel Sipariş
    default: return QColor(205, 35, 45);  // Yok
    }
}

} // namespace

QIcon stockStatusIcon(int code, bool known) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(statusColour(code, known).darker(130), 2));
    painter.setBrush(statusColour(code, known));
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    return QIcon(pixmap);
}

QString stockStatusDescription(int code) {
    switch (code) {
    case 1: return QStringLiteral("Var");
    case 6: return QStringLiteral("Azalıyor");
    case 2: return QStringLiteral("Telefon Açınız");
    case 3: return QStringLiteral("Yolda");
    case 5: return QStringLiteral("Tedarik Sürecinde");
    case 4: return QStringLiteral("Özel Sipariş");
    case 0: return QStringLiteral("Yok");
    default: return QString();
    }
}

QWidget *makeStatusLegend(std::initializer_list<StatusLegendEntry> entries, QWidget *parent) {
    auto *legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("durumAciklamasi"));
    legend->setFixedHeight(27);
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    row->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    "), legend));
    for (const StatusLegendEntry &entry : entries) {
        auto *icon = new QLabel(legend);
        icon->setPixmap(stockStatusIcon(entry.code).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(new QLabel(QString::fromUtf8(entry.caption), legend));
    }
    row->addStretch();
    return legend;
}

} // namespace varnel
