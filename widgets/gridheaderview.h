#pragma once

#include <QHeaderView>

namespace varnel {

// Horizontal header of the data grids: fixed height, captions wrapped over two lines, and a
// filter arrow at the right of every section whose model column is filterable
// (DataGridModel::FilterableRole). A click on the arrow asks for the filter popup instead of
// sorting. The arrow never cuts a caption: a section too narrow for both shows it only under
// the mouse, or while its filter is on.
class GridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 16;

    explicit GridHeaderView(QWidget *parent = nullptr);

    void setHeaderHeight(int height);
    int headerHeight() const { return m_height; }
    // Area of the section's filter arrow in header coordinates; empty if it has none.
    QRect filterButtonRect(int logicalIndex) const;
    // The narrowest section that shows the caption whole, wrapped at its spaces.
    int captionWidth(int logicalIndex) const;
    QSize sizeHint() const override;

signals:
    void filterButtonClicked(int logicalIndex, const QPoint &globalPos);
    // The user dragged a section's edge; told once, when the mouse lets go.
    void sectionResizedByUser(int logicalIndex, int newSize);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool filterable(int logicalIndex) const;
    bool filterActive(int logicalIndex) const;
    bool showsFilterButton(int logicalIndex) const;

    int m_height = 40;
    bool m_swallowRelease = false;
    bool m_mouseDown = false;
    int m_draggedSection = -1; // resized under the pressed mouse
    int m_hovered = -1;
};

} // namespace varnel
