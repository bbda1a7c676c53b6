/*
 * Paints the small icons grids use for stock status and flag columns into 32-pixel pixmaps, and
 * builds a legend row from the status icons. A status code selects a fill colour and a
 * description, and an unknown status draws grey. The picture icon and the flag badges are painted
 * once, on first call, and kept in function-local statics. Status icons are painted anew on every
 * call.
 */
#include "statusicons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnel {

namespace {

// known set to false gives grey whatever the code. Codes outside the cases, 0 among them, share
// the default colour.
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

// Small badges for the flag columns, drawn once.
QIcon badge(const QColor &fill, const QString &letter) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(130), 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
    QFont font;
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace

// A filled circle, outlined by the same darker shade as the badges, painted anew on each call.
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

// Unlike statusColour, codes outside 0 to 6 give an empty text rather than the text for 0.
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

// Each entry shows its status icon scaled from 32 to 18 pixels, followed by its UTF-8 caption. The
// trailing stretch keeps the entries at the left, and all widgets are children of the legend.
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

QIcon pictureIcon() {
    // The lambda runs once, on the first call: a framed picture with a hill path and a small dot
    // on it.
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.setBrush(QColor(225, 235, 245));
        painter.drawRoundedRect(QRectF(3, 7, 26, 19), 3, 3);
        QPainterPath hill;
        hill.moveTo(5, 24);
        hill.lineTo(13, 14);
        hill.lineTo(19, 20);
        hill.lineTo(22, 17);
        hill.lineTo(27, 24);
        hill.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 140, 70));
        painter.drawPath(hill);
        painter.setBrush(QColor(240, 190, 40));
        painter.drawEllipse(QPointF(22, 12), 2.5, 2.5);
        return QIcon(pixmap);
    }();
    return icon;
}

QIcon newItemIcon() {
    // Painted on the first call and returned from then on.
    static const QIcon icon = badge(QColor(34, 150, 70), QStringLiteral("Y"));
    return icon;
}

QIcon campaignIcon() {
    static const QIcon icon = badge(QColor(205, 35, 45), QStringLiteral("%"));
    return icon;
}

} // namespace varnel
