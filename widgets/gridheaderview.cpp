/*
 * Extends the horizontal header with a filter arrow strip at the right of filterable sections.
 * Whether a section is filterable, and whether its filter is on, is read from the model's header
 * data roles. Presses on the arrow emit filterButtonClicked and never reach the base header, so
 * they do not sort. The hovered section is tracked so narrow sections can reveal their arrow.
 * Resizes made while the left button is down are remembered and reported once, on release, through
 * sectionResizedByUser.
 */
#include "widgets/gridheaderview.h"

#include "widgets/datagridmodel.h"
#include "widgets/gridstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <utility>

namespace varnel {

namespace {
constexpr int kGripMargin = 4;     // keeps the section's resize handle usable
constexpr int kCaptionPadding = 8; // the section's padding, left and right
// The strip is 16 + 4 = 20 pixels: the arrow plus the margin that keeps the resize grip reachable.
constexpr int kStrip = GridHeaderView::kButtonWidth + kGripMargin;
}

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    // TextWordWrap lets a caption break at its spaces onto a second line.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment(Qt::TextWordWrap));
    viewport()->setMouseTracking(true);
    // sectionResized fires for program resizes too; only those made while the left button is down
    // are recorded, the last one winning.
    connect(this, &QHeaderView::sectionResized, this, [this](int logicalIndex) {
        if (m_mouseDown)
            m_draggedSection = logicalIndex;
    });
    using namespace gridstyle;
    // The style sheet wins over the application's sheet for this widget.
    setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; font-weight: bold;"
                                 " font-size: %3px; border: none; border-right: 1px solid %4;"
                                 " padding-left: 4px; padding-right: 4px; }")
                      .arg(kHeaderBackground.name(), kHeaderText.name())
                      .arg(kFontPixels)
                      .arg(kHeaderLine.name()));
}

// updateGeometry makes the layout ask sizeHint again, which now reports the new height.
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

// Since captions wrap at spaces, the narrowest whole caption is its widest word plus padding on
// both sides: words of 40 and 70 pixels need 70 + 16 = 86.
int GridHeaderView::captionWidth(int logicalIndex) const {
    if (!model())
        return 0;
    QFont bold = font();
    // Measured in the same bold pixel size the style sheet sets, so the width matches what is
    // drawn.
    bold.setPixelSize(gridstyle::kFontPixels);
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    const QString caption = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    return widest + 2 * kCaptionPadding;
}

bool GridHeaderView::showsFilterButton(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex) || !filterable(logicalIndex))
        return false;
    const int width = sectionSize(logicalIndex);
    // Below 16 + 8 = 24 pixels there is no room for the arrow and its margins.
    if (width < kButtonWidth + 2 * kGripMargin)
        return false;
    // With a caption of 86, a 120-pixel section leaves 100 beside the strip and always shows the
    // arrow; a 100-pixel section leaves 80, so it shows it only when hovered or filtered.
    return width - kStrip >= captionWidth(logicalIndex) || logicalIndex == m_hovered || filterActive(logicalIndex);
}

QRect GridHeaderView::filterButtonRect(int logicalIndex) const {
    if (!showsFilterButton(logicalIndex))
        return {};
    const int left = sectionViewportPosition(logicalIndex);
    // Ends 4 pixels short of the section's right edge, over the arrow part of the strip.
    return QRect(left + sectionSize(logicalIndex) - kButtonWidth - kGripMargin, 0, kButtonWidth, height());
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Fitting a section to its contents leaves room for the strip, so the arrow does not cut the
    // caption.
    if (filterable(logicalIndex))
        size.rwidth() += kStrip;
    return size;
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    if (!showsFilterButton(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Caption and sort arrow in the left part, our own strip with the filter arrow on the right.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, -kStrip, 0), logicalIndex);
    // The strip spans the last kStrip pixels of the section, up to its right edge.
    const QRect button(rect.right() - kStrip + 1, rect.top(), kStrip, rect.height());
    painter->save();
    painter->setClipRect(button); // the style leaves the clip on the caption part
    painter->fillRect(button, gridstyle::kHeaderBackground);
    painter->setPen(gridstyle::kHeaderLine);
    painter->drawLine(button.topRight(), button.bottomRight());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(filterActive(logicalIndex) ? gridstyle::kFilterActive : gridstyle::kHeaderText);
    // Centre of the 16-pixel arrow part, a pixel below the middle; the triangle is 9 wide and 5
    // tall, pointing down.
    const QPointF c(button.left() + kButtonWidth / 2.0, button.center().y() + 1);
    painter->drawPolygon(QPolygonF({QPointF(c.x() - 4.5, c.y() - 2.5), QPointF(c.x() + 4.5, c.y() - 2.5),
                                    QPointF(c.x(), c.y() + 2.5)}));
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    // Away from any section logicalIndexAt gives -1, and filterButtonRect then gives an empty rect
    // that contains no point.
    const QRect button = filterButtonRect(logical);
    if (event->button() == Qt::LeftButton && button.contains(pos)) {
        m_swallowRelease = true; // else the release would sort the column
        event->accept();
        // The popup is placed at the arrow's bottom-left corner, in screen coordinates.
        emit filterButtonClicked(logical, mapToGlobal(QPoint(button.left(), height())));
        return;
    }
    // Only a left press opens the window in which resizes count as the user's.
    m_mouseDown = event->button() == Qt::LeftButton;
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event) {
    m_mouseDown = false;
    // The dragged section is reset on every release, before the swallow check, so a drag is never
    // reported twice.
    if (const int dragged = std::exchange(m_draggedSection, -1); dragged >= 0)
        emit sectionResizedByUser(dragged, sectionSize(dragged));
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    // A double-click on the arrow stops here and does not reach the base header.
    if (filterButtonRect(logicalIndexAt(pos)).contains(pos)) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent *event) {
    const int hovered = logicalIndexAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        // The whole viewport is repainted because both the old and the new hovered section may
        // show or hide their arrow.
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

bool GridHeaderView::viewportEvent(QEvent *event) {
    // Leaving the header sends no move event, so the hover is cleared here.
    if (event->type() == QEvent::Leave && m_hovered >= 0) {
        m_hovered = -1;
        viewport()->update();
    }
    return QHeaderView::viewportEvent(event);
}

} // namespace varnel
