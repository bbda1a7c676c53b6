/*
 * Draws a twelve-spoke spinner whose bright spoke steps round every 80 ms while started. start and
 * stop pair the timer with visibility, and the widget is hidden until started.
 */
#include "busyindicator.h"

#include <QPainter>

namespace varnel {

namespace {
constexpr int kSpokes = 12;
}

BusyIndicator::BusyIndicator(QSize size, QWidget *parent) : QWidget(parent) {
    setFixedSize(size);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    hide();
}

void BusyIndicator::start() {
    m_timer.start();
    show();
}

void BusyIndicator::stop() {
    m_timer.stop();
    hide();
}

void BusyIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        QColor colour(196, 18, 48);
        // The spoke at m_step gets alpha 0.15, and the one just before it gets 1.0.
        colour.setAlphaF(0.15 + 0.85 * ((i - m_step + kSpokes) % kSpokes) / (kSpokes - 1.0));
        painter.setPen(QPen(colour, side / 10.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.rotate(360.0 / kSpokes);
    }
}

} // namespace varnel
