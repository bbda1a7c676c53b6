#include "badgetabbar.h"

#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace varnel {

namespace {
constexpr int kBadgeGap = 6;
constexpr int kBadgePadding = 6;

QString badgeText(int count) { return QString::number(count); }
} // namespace

BadgeCaption parseBadgeCaption(const QString &caption) {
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
    QSize size = QTabBar::tabSizeHint(index);
    const BadgeCaption caption = parseBadgeCaption(tabText(index));
    if (caption.hasBadge()) {
        // Room for the badge beside the title (the raw caption's width already covers it).
        const QFontMetrics metrics(font());
        size.rwidth() += kBadgeGap + metrics.horizontalAdvance(badgeText(*caption.count)) +
                         2 * kBadgePadding;
    }
    return size;
}

void BadgeTabBar::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const BadgeCaption caption = parseBadgeCaption(option.text);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        if (!caption.hasBadge()) {
            option.text = caption.title;
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
            continue;
        }
        const QFontMetrics metrics(font());
        const QString badge = badgeText(*caption.count);
        const int badgeWidth = metrics.horizontalAdvance(badge) + 2 * kBadgePadding;
        // The label in the tab less the badge's room; the badge at the right end.
        const QRect whole = option.rect;
        option.text = caption.title;
        option.rect.setRight(whole.right() - badgeWidth - kBadgeGap);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        const QRect badgeRect(whole.right() - badgeWidth - kBadgeGap / 2,
                              whole.center().y() - metrics.height() / 2 - 1, badgeWidth,
                              metrics.height() + 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 16, 46));
        painter.drawRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
        painter.restore();
    }
}

BadgeTabWidget::BadgeTabWidget(QWidget *parent) : QTabWidget(parent) {
    setTabBar(new BadgeTabBar(this));
}

BadgeTabBar *BadgeTabWidget::badgeTabBar() const { return static_cast<BadgeTabBar *>(tabBar()); }

} // namespace varnel
