/*
 * Paints the label's text elided to its contents rectangle less the margin on every side, and
 * answers a tooltip event, when no tooltip is set, by showing the whole text only while isElided
 * finds it wider than that same area.
 */
#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace varnel {

ElidedLabel::ElidedLabel(QWidget *parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode) {
    // An ignored width lets the layout give the label any width, so a long text never widens its
    // window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    // The smallest width is just the ellipsis plus both margins, so the label can shrink to "…"
    // alone.
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margin() * 2);
    return size;
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), m_mode, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Returning true keeps QLabel from showing its own empty tooltip.
        return true;
    }
    return QLabel::event(event);
}

} // namespace varnel
