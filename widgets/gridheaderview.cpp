#include "widgets/gridheaderview.h"

#include "widgets/datagridmodel.h"
#include "widgets/gridstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace varnel {

namespace {
constexpr int kGripMargin = 4; // keeps the section's resize handle usable
}

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    using namespace gridstyle;
    // The style sheet wins over the application's sheet for this widget.
    setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; font-weight: bold;"
                                 " font-size: %3px; border: none; border-right: 1px solid %4;"
                                 " padding-left: 4px; padding-right: 4px; }")
                      .arg(kHeaderBackground.name(), kHeaderText.name())
                      .arg(kFontPixels)
                      .arg(kHeaderLine.name()));
}

void GridHeaderView::setHeaderHeight(int height) {
    m_height = height;
    updateGeometry();
}

QSize GridHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(m_height);
    return size;
}

bool GridHeaderView::filterable(int logicalIndex) const {
    return model() && model()->headerData(logicalIndex, orientation(), DataGridModel::FilterableRole).toBool();
}

bool GridHeaderView::filterActive(int logicalIndex) const {
    return model() && model()->headerData(logicalIndex, orientation(), DataGridModel::FilterActiveRole).toBool();
}

QRect GridHeaderView::filterButtonRect(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex) || !filterable(logicalIndex))
        return {};
    const int left = sectionViewportPosition(logicalIndex);
    const int width = sectionSize(logicalIndex);
    if (width < kButtonWidth + 2 * kGripMargin)
        return {};
    return QRect(left + width - kButtonWidth - kGripMargin, 0, kButtonWidth, height());
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (filterable(logicalIndex))
        size.rwidth() += kButtonWidth + kGripMargin;
    return size;
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    if (!filterable(logicalIndex) || rect.width() < kButtonWidth + 2 * kGripMargin) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Caption and sort arrow in the left part, our own strip with the filter arrow on the right.
    const int strip = kButtonWidth + kGripMargin;
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, -strip, 0), logicalIndex);
    const QRect button(rect.right() - strip + 1, rect.top(), strip, rect.height());
    painter->save();
    painter->setClipRect(button); // the style leaves the clip on the caption part
    painter->fillRect(button, gridstyle::kHeaderBackground);
    painter->setPen(gridstyle::kHeaderLine);
    painter->drawLine(button.topRight(), button.bottomRight());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(filterActive(logicalIndex) ? gridstyle::kFilterActive : gridstyle::kHeaderText);
    const QPointF c(button.left() + kButtonWidth / 2.0, button.center().y() + 1);
    painter->drawPolygon(QPolygonF({QPointF(c.x() - 4.5, c.y() - 2.5), QPointF(c.x() + 4.5, c.y() - 2.5),
                                    QPointF(c.x(), c.y() + 2.5)}));
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    const QRect button = filterButtonRect(logical);
    if (event->button() == Qt::LeftButton && button.contains(pos)) {
        m_swallowRelease = true; // else the release would sort the column
        event->accept();
        emit filterButtonClicked(logical, mapToGlobal(QPoint(button.left(), height())));
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event) {
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (filterButtonRect(logicalIndexAt(pos)).contains(pos)) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace varnel
