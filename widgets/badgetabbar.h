#pragma once

#include <QTabBar>
#include <QTabWidget>

#include <optional>

namespace varnel {

// A tab caption written as "count=title" is drawn as the title with the count in brackets,
// "Sepet (3)", when the count is above 0; any other caption is drawn as it is.
struct BadgeCaption {
    QString title;
    std::optional<int> count;
    bool hasBadge() const { return count && *count > 0; }
};
BadgeCaption parseBadgeCaption(const QString &caption);

class BadgeTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

    // What the tab shows: "Sepet (3)" for "3=Sepet".
    QString shownText(int index) const;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
};

// A tab widget whose tabs use BadgeTabBar.
class BadgeTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit BadgeTabWidget(QWidget *parent = nullptr);
    BadgeTabBar *badgeTabBar() const;
};

} // namespace varnel
