/*
 * Paints summary texts under the grid's columns, in a bold right-aligned row with a line on top.
 * It keeps no geometry: every paint reads section positions and sizes from the grid's header and
 * converts them to footer coordinates, so moved, resized or scrolled sections line up on the next
 * repaint. The texts are read through the caller's hash on every paint.
 */
#include "widgets/gridfooter.h"

#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"
#include "widgets/gridstyle.h"

#include <QPainter>
#include <QTableView>
#include <QWidget>

namespace varnel {

namespace {

// Summaries drawn under their columns, following the header's sections.
class GridFooter : public QWidget {
  public:
    // The hash is held by pointer, not copied, so it must outlive the footer, and new texts show
    // only on the next repaint; the grid, as parent, owns the widget.
    GridFooter(DataGrid *grid, const QHash<int, QString> *texts)
        : QWidget(grid), m_grid(grid), m_texts(texts) {
        setFixedHeight(26);
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), gridstyle::kEvenRow);
        painter.setPen(QColor(200, 200, 200));
        painter.drawLine(rect().topLeft(), rect().topRight());
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(gridstyle::kFontPixels);
        font.setBold(true);
        painter.setFont(font);
        const QWidget *viewport = m_grid->view()->viewport();
        // Header positions are viewport coordinates; adding the viewport's x in the grid and
        // subtracting the footer's own x converts them. Example: viewport at grid x 2, footer at x
        // 0 gives an offset of 2.
        const int offset = viewport->mapTo(m_grid, QPoint(0, 0)).x() - x();
        for (auto it = m_texts->cbegin(); it != m_texts->cend(); ++it) {
            const int column = it.key();
            if (m_grid->view()->isColumnHidden(column))
                continue;
            // sectionViewportPosition already includes the horizontal scroll and moved sections,
            // so a text follows its column; off-screen sections just fall outside the widget.
            const QRect cell(offset + m_grid->header()->sectionViewportPosition(column), 0,
                             m_grid->header()->sectionSize(column), height());
            // 4 pixels are kept clear on each side of the cell.
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                             it.value());
        }
    }

  private:
    DataGrid *m_grid;
    const QHash<int, QString> *m_texts;
};

} // namespace

QWidget *makeGridFooter(DataGrid *grid, const QHash<int, QString> *texts) {
    return new GridFooter(grid, texts);
}

} // namespace varnel
