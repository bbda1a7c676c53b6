#include "widgets/gridlayoutpolicy.h"

#include <algorithm>
#include <cstddef>

namespace varnel {

namespace {

// A width the user dragged counts as the column's own, before the program's.
int ownWidth(const LayoutColumn &c) {
    return c.draggedWidth >= 0 ? c.draggedWidth : c.fixedWidth;
}

} // namespace

void GridLayoutPolicy::keepWeightsWhenNarrow(int slack) {
    m_weightsWhenNarrow = true;
    m_slack = slack;
}

bool GridLayoutPolicy::fitsToContents(int windowWidth) const {
    return windowWidth <= kWideWindow && !m_weightsWhenNarrow;
}

std::vector<int> GridLayoutPolicy::widths(const std::vector<LayoutColumn> &columns, int windowWidth,
                                          int gridWidth) const {
    if (!fitsToContents(windowWidth)) {
        std::vector<int> widths = weighted(columns, gridWidth - m_slack);
        if (m_weightsWhenNarrow)
            shrinkToFit(widths, columns, gridWidth - m_slack);
        else
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (widths[c] >= 0)
                    widths[c] = std::max(widths[c], columns[c].wholeValueWidth);
        return widths;
    }
    std::vector<int> fitted(columns.size(), -1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const LayoutColumn &column = columns[c];
        if (column.shown)
            fitted[c] =
                std::max(column.draggedWidth >= 0 ? column.draggedWidth : column.contentWidth,
                         column.wholeValueWidth);
    }
    return fitted;
}

std::vector<int> GridLayoutPolicy::widened(const std::vector<LayoutColumn> &columns) const {
    std::vector<int> widths(columns.size(), -1);
    if (m_weightsWhenNarrow)
        return widths;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].shown)
            widths[c] = std::max(columns[c].contentWidth, columns[c].wholeValueWidth);
    return widths;
}

// Columns with a width of their own take it first; the others share what is left by weight,
// none narrower than its caption or, for amounts and dates, its widest value.
std::vector<int> GridLayoutPolicy::weighted(const std::vector<LayoutColumn> &columns,
                                            int room) const {
    std::vector<int> widths(columns.size(), -1);
    std::vector<std::size_t> shared;
    int available = room;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].shown)
            continue;
        if (const int own = ownWidth(columns[c]); own >= 0) {
            widths[c] = own;
            available -= own;
        } else {
            shared.push_back(c);
        }
    }
    int unit = 0;
    for (bool settled = false; !settled;) {
        int weights = 0;
        for (std::size_t c : shared)
            weights += std::max(0, columns[c].weight);
        unit = weights > 0 ? std::max(0, available) / weights : 0;
        settled = true;
        // Whole values are reserved here, so that the weighted columns give way to them instead
        // of the row growing past the grid.
        std::erase_if(shared, [&](std::size_t c) {
            const int least = std::max(columns[c].captionWidth, columns[c].wholeValueWidth);
            if (std::max(0, columns[c].weight) * unit >= least)
                return false;
            widths[c] = least;
            available -= least;
            settled = false;
            return true;
        });
    }
    for (std::size_t c : shared)
        widths[c] = std::max(0, columns[c].weight) * unit;
    return widths;
}

// When the captions and whole values reserved above need more than the grid has, the columns
// without a width of their own give up their width over kNarrowestColumn in proportion, texts
// first and amounts and dates only when that is not enough, so every column stays in sight; a
// cut caption or cell shows whole in its tooltip.
void GridLayoutPolicy::shrinkToFit(std::vector<int> &widths,
                                   const std::vector<LayoutColumn> &columns, int room) const {
    for (const bool amountsToo : {false, true}) {
        const auto yields = [&](std::size_t c) {
            return widths[c] >= 0 && ownWidth(columns[c]) < 0 &&
                   (amountsToo || !columns[c].wholeValue);
        };
        int total = 0, spare = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            total += std::max(0, widths[c]);
            if (yields(c))
                spare += std::max(0, widths[c] - kNarrowestColumn);
        }
        const int over = total - room;
        if (over <= 0)
            return;
        if (spare <= 0)
            continue;
        const double keep = std::max(0.0, 1.0 - double(over) / spare);
        for (std::size_t c = 0; c < widths.size(); ++c)
            if (yields(c) && widths[c] > kNarrowestColumn)
                widths[c] = kNarrowestColumn + int((widths[c] - kNarrowestColumn) * keep);
    }
}

} // namespace varnel
