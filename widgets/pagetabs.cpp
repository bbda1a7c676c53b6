/*
 * Draws page tabs in one or more rows above a stack of pages, and keeps the current tab and the
 * shown page in step. PageTabs owns the tab list and the current index. TabRows, a friend, reads
 * that list directly to lay out, paint and hit-test the tabs, and sends clicks and arrow keys back
 * through setCurrentIndex and nextVisible. Adding tabs, showing or hiding them, and resizing go
 * through relayout, so the bar's fixed height follows the row count; caption and selection changes
 * only repaint. Captions of the form count=title are split by parseBadgeCaption each time a tab is
 * painted.
 */
#include "pagetabs.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel {

// The count is an optional minus sign and one to nine digits before the first '='. "3=Orders"
// gives title "Orders" and count 3. "-2=X" gives count -2, which hasBadge rejects, so the prefix
// is stripped but no badge shows. "1234567890=X" does not match and is drawn whole.
BadgeCaption parseBadgeCaption(const QString &caption) {
    // The static pattern is compiled once for all calls, and DotMatchesEverythingOption lets the
    // title after '=' span line breaks.
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,9})=(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(caption);
    if (!match.hasMatch())
        return {caption, std::nullopt};
    // At most nine digits keep toInt within int range, so the conversion cannot overflow here.
    return {match.captured(2), match.captured(1).toInt()};
}

QString BadgeCaption::badgeText() const {
    return hasBadge() ? QStringLiteral("(%1)").arg(*count) : QString();
}

namespace {

constexpr int kIconSize = 20;
constexpr int kIconLeft = 3;
const QColor kBadgeColour(30, 180, 223);
const QColor kTabColour(0xe9, 0xe9, 0xe9);
const QColor kHoverColour(0xf4, 0xf4, 0xf4);
const QColor kBorderColour(0xc8, 0xc8, 0xc8);
const QColor kSelectedText(0xb3, 0x12, 0x1f);

// Takes the font by value, so the caller's font keeps its size.
QFont badgeFont(QFont font) {
    font.setPixelSize(11);
    return font;
}

} // namespace

// The tabs, in rows: as many 120-pixel tabs as fit in a row; with more than one row the rows
// share the tabs evenly and stretch them to the full width.
class TabRows : public QWidget {
public:
    // TabFocus lets the Tab key reach the bar so the arrow keys work. Mouse tracking delivers
    // moves without a pressed button, which the hover colour needs. The height is fixed and later
    // changed only by relayout.
    explicit TabRows(PageTabs *tabs) : QWidget(tabs), m_tabs(tabs) {
        setFocusPolicy(Qt::TabFocus);
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(PageTabs::kTabHeight);
    }

    // No visible tabs still count as one row, so the bar keeps one tab's height. For example,
    // width 500 gives perRow 4, and 9 visible tabs need (9 + 3) / 4 = 3 rows.
    int rows() const {
        const int shown = shownCount();
        return shown == 0 ? 1 : (shown + perRow() - 1) / perRow();
    }

    // Position counts only visible tabs before this one, so hidden tabs leave no gaps. With one
    // row, tabs keep their 120-pixel width from the left. With more rows, the visible tabs are
    // shared evenly over the rows and stretched. For example, width 500 and 9 visible tabs give 3
    // rows of 3 tabs each 166 wide, so visible position 4 sits at x 166, y 45.
    QRect tabRect(int index) const {
        if (index < 0 || index >= m_tabs->count() || !m_tabs->m_tabs[std::size_t(index)].visible)
            return {};
        int position = 0;
        for (int i = 0; i < index; ++i)
            position += m_tabs->m_tabs[std::size_t(i)].visible ? 1 : 0;
        const int rowCount = rows();
        const int inRow = rowCount == 1 ? perRow() : (shownCount() + rowCount - 1) / rowCount;
        const int tabWidth = rowCount == 1 ? PageTabs::kTabWidth : width() / inRow;
        return QRect((position % inRow) * tabWidth, (position / inRow) * PageTabs::kTabHeight,
                     tabWidth, PageTabs::kTabHeight);
    }

    // Hidden tabs have empty rects, which contain no point, so they never match. The result is -1
    // over bar space with no tab, such as the unused right end of a single row.
    int tabAt(QPoint point) const {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (tabRect(i).contains(point))
                return i;
        return -1;
    }

    // The repaint is needed even when the row count stays the same, because stretched tab widths
    // depend on the bar's width.
    void relayout() {
        const int height = rows() * PageTabs::kTabHeight;
        if (height != this->height())
            setFixedHeight(height);
        update();
    }

protected:
    // A new width can change how many tabs fit in a row, and with it the row count.
    void resizeEvent(QResizeEvent *) override { relayout(); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        for (int i = 0; i < m_tabs->count(); ++i) {
            const QRect rect = tabRect(i);
            if (!rect.isEmpty())
                paintTab(painter, i, rect);
        }
    }

    // Only left clicks on a tab act; clicking the current tab is ignored by setCurrentIndex.
    void mousePressEvent(QMouseEvent *event) override {
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0)
            m_tabs->setCurrentIndex(index);
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        const int hovered = tabAt(event->position().toPoint());
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }

    // Without this, the last hovered tab would stay lit after the pointer leaves the bar.
    void leaveEvent(QEvent *) override {
        m_hovered = -1;
        update();
    }

    // At the first or last visible tab, nextVisible returns the current index, which
    // setCurrentIndex ignores, so the keys stop rather than wrap. Home searches forward from -1
    // and End backward from count(), so the first and last tabs themselves are candidates.
    void keyPressEvent(QKeyEvent *event) override {
        const int current = m_tabs->currentIndex();
        switch (event->key()) {
        case Qt::Key_Left:
            return m_tabs->setCurrentIndex(m_tabs->nextVisible(current, -1));
        case Qt::Key_Right:
            return m_tabs->setCurrentIndex(m_tabs->nextVisible(current, 1));
        case Qt::Key_Home:
            return m_tabs->setCurrentIndex(m_tabs->nextVisible(-1, 1));
        case Qt::Key_End:
            return m_tabs->setCurrentIndex(m_tabs->nextVisible(m_tabs->count(), -1));
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    int shownCount() const {
        return int(std::count_if(m_tabs->m_tabs.begin(), m_tabs->m_tabs.end(),
                                 [](const PageTabs::Tab &tab) { return tab.visible; }));
    }
    // At least 1, so a bar narrower than one tab, or of width 0 before it is shown, never divides
    // by zero in rows or tabRect.
    int perRow() const { return std::max(1, width() / PageTabs::kTabWidth); }

    void paintTab(QPainter &painter, int index, const QRect &rect) {
        const PageTabs::Tab &tab = m_tabs->m_tabs[std::size_t(index)];
        const bool selected = index == m_tabs->currentIndex();
        // Shrinking by one pixel keeps the stroked outline inside rect. The selected tab keeps its
        // full height, so its bottom edge can be painted over and the tab reads as open into the
        // page.
        const QRect frame = rect.adjusted(0, 0, -1, selected ? 0 : -1);
        // Selection wins over hover: a hovered selected tab stays white.
        painter.fillRect(frame, selected ? Qt::white : index == m_hovered ? kHoverColour : kTabColour);
        painter.setPen(kBorderColour);
        painter.drawRect(frame);
        if (selected) // the selected tab opens into its page
            painter.fillRect(QRect(frame.left() + 1, frame.bottom(), frame.width() - 1, 1), Qt::white);

        QRect textArea = rect;
        // The 20-pixel icon sits 3 pixels from the left, centred vertically, and the title is then
        // centred in the width right of it.
        if (!tab.icon.isNull()) {
            const QRect iconRect(rect.left() + kIconLeft, rect.center().y() - kIconSize / 2,
                                 kIconSize, kIconSize);
            tab.icon.paint(&painter, iconRect);
            textArea.setLeft(iconRect.right() + 1);
        }
        const BadgeCaption caption = parseBadgeCaption(tab.caption);
        if (caption.hasBadge()) {
            painter.setFont(badgeFont(font()));
            painter.setPen(kBadgeColour);
            // The badge sits 2 pixels in from the top and right. The title's right edge is
            // measured while the painter still holds the badge font, so the badge font must be set
            // before this measurement and the normal font only after it.
            const QRect badgeArea = rect.adjusted(0, 2, -2, 0);
            painter.drawText(badgeArea, Qt::AlignTop | Qt::AlignRight, caption.badgeText());
            // The title keeps clear of the badge.
            textArea.setRight(rect.right() - 2 -
                              QFontMetrics(painter.font()).horizontalAdvance(caption.badgeText()));
        }
        painter.setFont(font());
        painter.setPen(selected ? kSelectedText : palette().color(QPalette::WindowText));
        // The 5-pixel inset top and bottom and word wrapping let a long title take two lines
        // within the 45-pixel tab.
        painter.drawText(textArea.adjusted(0, 5, 0, -5), Qt::AlignCenter | Qt::TextWordWrap,
                         caption.title);

        // The focus frame, inset 3 pixels, marks only the selected tab and only while the bar has
        // keyboard focus.
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect.adjusted(3, 3, -4, -4);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

    PageTabs *m_tabs;
    // -1 means no tab is under the pointer.
    int m_hovered = -1;
};

// The bar sits above the stack, which takes all the spare height. Zero margins and spacing let the
// selected tab meet its page.
PageTabs::PageTabs(QWidget *parent)
    : QWidget(parent), m_bar(new TabRows(this)), m_stack(new QStackedWidget(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_stack, 1);
    m_stack->setObjectName(QStringLiteral("pagesPane"));

    // The keys of a tab widget, from anywhere in the window.
    const auto bind = [this](QKeySequence keys, int step) {
        // WindowShortcut makes the keys work wherever focus is in the window. Ctrl+Shift+Tab
        // reaches Qt as Backtab, hence that binding. At the last or first visible tab, nextVisible
        // returns m_current, and nothing changes.
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, step] { setCurrentIndex(nextVisible(m_current, step)); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

// Only the first tab ever added becomes current, because m_current is -1 only until then. The
// stack takes the page as its child. The bar is relaid out before selection, so the new tab has
// its place when painted.
int PageTabs::addTab(QWidget *page, const QIcon &icon, const QString &caption) {
    m_tabs.push_back(Tab{page, icon, caption});
    m_stack->addWidget(page);
    m_bar->relayout();
    if (m_current < 0)
        setCurrentIndex(count() - 1);
    return count() - 1;
}

// Out-of-range indexes, including -1 before any tab exists, give nullptr, so currentWidget is null
// until a tab is added.
QWidget *PageTabs::widget(int index) const {
    return index >= 0 && index < count() ? m_tabs[std::size_t(index)].page : nullptr;
}

int PageTabs::indexOf(const QWidget *page) const {
    for (int i = 0; i < count(); ++i)
        if (m_tabs[std::size_t(i)].page == page)
            return i;
    return -1;
}

QString PageTabs::tabText(int index) const {
    return index >= 0 && index < count() ? m_tabs[std::size_t(index)].caption : QString();
}

// Only a repaint is needed, since a caption never changes tab sizes.
void PageTabs::setTabText(int index, const QString &caption) {
    if (index < 0 || index >= count())
        return;
    m_tabs[std::size_t(index)].caption = caption;
    m_bar->update();
}

bool PageTabs::isTabVisible(int index) const {
    return index >= 0 && index < count() && m_tabs[std::size_t(index)].visible;
}

// Hiding the current tab moves to the next visible tab on the right, else on the left. For
// example, hiding current tab 3 of 0 to 3 finds none on the right, so 2 becomes current. When no
// other tab is visible, both searches return index, which equals m_current, so the current tab
// stays. Showing a tab never changes the current one.
void PageTabs::setTabVisible(int index, bool visible) {
    if (index < 0 || index >= count() || m_tabs[std::size_t(index)].visible == visible)
        return;
    m_tabs[std::size_t(index)].visible = visible;
    if (!visible && index == m_current) {
        const int next = nextVisible(index, 1);
        setCurrentIndex(next != index ? next : nextVisible(index, -1));
    }
    m_bar->relayout();
}

// Visibility is not checked here, so code can select a hidden tab. m_current is set before the
// signal is emitted, so handlers reading currentIndex see the new tab.
void PageTabs::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    m_stack->setCurrentWidget(m_tabs[std::size_t(index)].page);
    m_bar->update();
    emit currentChanged(index);
}

// Callers pass a step of 1 or -1. The search stops at either end and does not wrap. For example,
// with visibility [yes, no, yes], a search from 0 forward gives 2, and a search from 2 forward
// gives 2.
int PageTabs::nextVisible(int index, int step) const {
    for (int i = index + step; i >= 0 && i < count(); i += step)
        if (m_tabs[std::size_t(i)].visible)
            return i;
    return index;
}

QRect PageTabs::tabRect(int index) const { return m_bar->tabRect(index); }

QWidget *PageTabs::tabBar() const { return m_bar; }

// Follows the bar's current width, so the value changes after a resize.
int PageTabs::rowCount() const { return m_bar->rows(); }

} // namespace varnel
