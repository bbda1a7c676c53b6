#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedWidget;

namespace varnel {

// A tab caption written as "count=title" is drawn as the title with the count in brackets at
// the tab's top right, "(3)", when the count is above 0; any other caption is drawn as it is.
struct BadgeCaption {
    QString title;
    std::optional<int> count;
    bool hasBadge() const { return count && *count > 0; }
    // "(3)", or empty when there is no badge.
    QString badgeText() const;
};
BadgeCaption parseBadgeCaption(const QString &caption);

class TabRows;

// Pages behind tabs 120 pixels wide and 45 high that take as many rows as the width needs, so
// every tab stays in sight on a narrow screen. The calls are those of QTabWidget.
class PageTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabWidth = 120;
    static constexpr int kTabHeight = 45;

    explicit PageTabs(QWidget *parent = nullptr);

    int addTab(QWidget *page, const QIcon &icon, const QString &caption);
    int addTab(QWidget *page, const QString &caption) { return addTab(page, QIcon(), caption); }
    int count() const { return int(m_tabs.size()); }
    QWidget *widget(int index) const;
    int indexOf(const QWidget *page) const;

    QString tabText(int index) const;
    void setTabText(int index, const QString &caption);
    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);

    int currentIndex() const { return m_current; }
    QWidget *currentWidget() const { return widget(m_current); }
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *page) { setCurrentIndex(indexOf(page)); }

    // Where tab `index` is drawn, in the coordinates of tabBar(); empty for a hidden tab.
    QRect tabRect(int index) const;
    QWidget *tabBar() const;
    int rowCount() const;

signals:
    void currentChanged(int index);

private:
    friend class TabRows;
    struct Tab {
        QWidget *page;
        QIcon icon;
        QString caption;
        bool visible = true;
    };
    // The next visible tab after `index` in `step` direction, or `index` when there is none.
    int nextVisible(int index, int step) const;

    std::vector<Tab> m_tabs;
    int m_current = -1;
    TabRows *m_bar;
    QStackedWidget *m_stack;
};

} // namespace varnel
