#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTableView>

#include <functional>

namespace varnel {

// The table view of a DataGrid. Keyboard search over the sorted column (else the current one),
// from the first row. A row is opened by Enter or a double-click, never by a single click,
// whatever the desktop's habit.
class GridView : public QTableView {
  public:
    // Read-only, one row selected at a time, the house colours and a fixed row height.
    explicit GridView(QWidget *parent = nullptr);

    // Called on Enter with the current index.
    std::function<void(const QModelIndex &)> open;

    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;

  private:
    int firstShownColumn() const;

    QElapsedTimer m_typing;
    QString m_typed;
};

} // namespace varnel
