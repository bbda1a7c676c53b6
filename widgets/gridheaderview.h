#pragma once

#include <QHeaderView>

namespace varnel {

// Horizontal header of the data grids: fixed height, and a filter arrow at the right of every
// section whose model column is filterable (DataGridModel::FilterableRole). A click on the arrow
// asks for the filter popup instead of sorting.
class GridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 16;

    explicit GridHeaderView(QWidget *parent = nullptr);

    void setHeaderHeight(int height);
    int headerHeight() const { return m_height; }
    // Area of the section's filter arrow in header coordinates; empty if it has none.
    QRect filterButtonRect(int logicalIndex) const;
    QSize sizeHint() const override;

signals:
    void filterButtonClicked(int logicalIndex, const QPoint &globalPos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool filterable(int logicalIndex) const;
    bool filterActive(int logicalIndex) const;

    int m_height = 40;
    bool m_swallowRelease = false;
};

} // namespace varnel
