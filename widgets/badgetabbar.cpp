/*
 * Draws tab captions of the form "count=title" as the title with the count in brackets.
 * parseBadgeCaption splits a caption, and shownText builds the label from it. tabSizeHint widens
 * each tab by the width difference between label and caption. paintEvent draws each visible tab's
 * shape and then that label. Tabs keep their raw captions; only drawing and sizing use the label.
 */
#include "badgetabbar.h"

#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace varnel {


BadgeCaption parseBadgeCaption(const QString &caption) {
    // The count is an optional minus and one to nine digits, so it fits an int; the title may span
    // line breaks.
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,9})=(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(caption);
    if (!match.hasMatch())
        return {caption, std::nullopt};
    return {match.captured(2), match.captured(1).toInt()};
}

QString BadgeTabBar::shownText(int index) const {
    const BadgeCaption caption = parseBadgeCaption(tabText(index));
    return caption.hasBadge() ? caption.title + QStringLiteral(" (%1)").arg(*caption.count)
                         : caption.title;
}

QSize BadgeTabBar::tabSizeHint(int index) const {
    // The base size is measured on the raw caption; the tab shows the drawn one.
    QSize size = QTabBar::tabSizeHint(index);
    const QFontMetrics metrics(font());
    // For "3=Sepet" the tab grows by the width of "Sepet (3)" minus the width of "3=Sepet".
    size.rwidth() += metrics.horizontalAdvance(shownText(index)) -
                     metrics.horizontalAdvance(tabText(index));
    return size;
}

void BadgeTabBar::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // The shape is drawn with the raw caption; only the label gets the shown text.
        option.text = shownText(i);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

BadgeTabWidget::BadgeTabWidget(QWidget *parent) : QTabWidget(parent) {
    setTabBar(new BadgeTabBar(this));
}

BadgeTabBar *BadgeTabWidget::badgeTabBar() const { return static_cast<BadgeTabBar *>(tabBar()); }

} // namespace varnel
