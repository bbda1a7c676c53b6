/*
 * Paints every DataGrid cell: paint fills the house row colour, then hands the cell to a drawn
 * column's painter, a read-only check mark, a centred icon or the style's text drawing with its
 * selection and background turned off, and frames the focused cell last. sizeHint gives icon and
 * check columns a fixed width, and helpEvent uses textFits to show a tooltip only when a text or
 * number cell is cut.
 */
#include "widgets/griddelegate.h"

#include "widgets/datagrid.h"
#include "widgets/gridstyle.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

namespace varnel {

namespace {

// Whether `text` shows whole in a cell of `area`, wrapped at spaces when `wrap`.
bool textFits(const QString &text, const QFont &font, const QSize &area, bool wrap) {
    // Each line is laid out at the cell width; without wrapping everything sits on one line, and
    // even with wrapping a word cannot break, so a 140 px word in a 100 px cell gives widest 140
    // and no fit.
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest <= area.width() && height <= area.height();
}

// Paints the house row colours itself so that they do not depend on the style; icon columns
// show only their icon, drawn columns go to the grid's painters.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        paintCell(painter, option, index);
        // The cell the keys act on, while the grid has the focus.
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(gridstyle::kFocusFrame, 2));
            painter->setBrush(Qt::NoBrush);
            // The 2 px pen straddles the path, so insetting by 1 keeps the whole frame inside the
            // cell.
            painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

    void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        // The stripe follows the view row, so it still alternates after sorting, filtering or
        // grouping.
        painter->fillRect(
            opt.rect, selected ? gridstyle::kSelectedRow
                               : (index.row() % 2 == 0 ? gridstyle::kEvenRow : gridstyle::kOddRow));
        // Text has one colour whether the row is selected or not, drawn over the house fill above.
        opt.palette.setColor(QPalette::Text, gridstyle::kSelectedText);
        opt.palette.setColor(QPalette::HighlightedText, gridstyle::kSelectedText);
        // A drawn column's painter gets the option with the fill done and the text colours already
        // set.
        if (const DataGrid::CellPainter *custom = m_grid->cellPainter(index.column())) {
            (*custom)(painter, opt, index);
            return;
        }
        const ColumnDisplay display = m_grid->model()->gridColumn(index.column()).display;
        if (display == ColumnDisplay::CheckBox) {
            // A mark to read, not to click: the grid is read-only.
            QStyleOptionViewItem box(opt);
            box.rect =
                QApplication::style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt);
            box.rect.moveCenter(opt.rect.center());
            // Only On or Off from the model's check state is kept, and Enabled forces the normal
            // look.
            box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off)) |
                        (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off) |
                        QStyle::State_Enabled;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box,
                                                 painter);
            return;
        }
        if (isIconDisplay(display)) {
            if (!opt.icon.isNull()) {
                // The icon side is the row height less 6, held between 8 and 32: a 24 px row gives
                // 18, a 50 px row 32, a 10 px row 8.
                const int side = qMax(8, qMin(32, opt.rect.height() - 6));
                QRect target(0, 0, side, side);
                target.moveCenter(opt.rect.center());
                opt.icon.paint(painter, target);
            }
            return;
        }
        // With these left set, the style would paint its own selection, stripe and background over
        // the house fill.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.features &= ~QStyleOptionViewItem::Alternate;
        if (display == ColumnDisplay::Text)
            opt.features |= QStyleOptionViewItem::WrapText;
        opt.backgroundBrush = Qt::NoBrush;
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const ColumnDisplay display = m_grid->model()->gridColumn(index.column()).display;
        if (isIconDisplay(display) || display == ColumnDisplay::CheckBox)
            return QSize(36, option.rect.height());
        return QStyledItemDelegate::sizeHint(option, index);
    }

    // A cell whose text does not show whole tells it as a tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        const ColumnDisplay display = m_grid->model()->gridColumn(index.column()).display;
        const bool textual = display == ColumnDisplay::Text || display == ColumnDisplay::Number;
        if (event->type() != QEvent::ToolTip || !textual || m_grid->cellPainter(index.column()))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        // The text area is narrowed on each side by the style's focus-frame margin plus one.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QSize area = opt.rect.adjusted(margin, 0, -margin, 0).size();
        // Numbers are measured on one line and texts wrapped, the way paintCell draws them.
        if (opt.text.isEmpty() ||
            textFits(opt.text, opt.font, area, display == ColumnDisplay::Text)) {
            QToolTip::hideText();
            return false;
        }
        // Passing the cell's rect hides the tooltip once the cursor leaves that cell.
        QToolTip::showText(event->globalPos(), opt.text, view->viewport(), opt.rect);
        return true;
    }

  private:
    DataGrid *m_grid;
};

} // namespace

QAbstractItemDelegate *makeGridDelegate(DataGrid *grid) {
    // The grid becomes the delegate's QObject parent, so it deletes the delegate.
    return new GridDelegate(grid);
}

} // namespace varnel
