#pragma once

#include <vector>

namespace varnel {

// What the layout knows of one column of a grid, measured by the grid beforehand.
struct LayoutColumn {
    bool shown = true;
    int weight = 1;          // share of the width in the weighted layout
    int fixedWidth = -1;     // the program's width for it in the weighted layout; -1: none
    int draggedWidth = -1;   // the width the user dragged; -1: none
    int captionWidth = 0;    // what its caption needs
    bool wholeValue = false; // an amount or a date, never cut
    int wholeValueWidth = 0; // its widest measured value and footer text
    int contentWidth = 0;    // fitted to its contents, or as it is now
};

// How a grid's columns share its width. Wider than kWideWindow: each shown column gets
// weight × floor((width − slack) / Σ weights), columns with a width of their own taking it first;
// otherwise the columns fit their contents (measured over kFitPrecision rows), unless the grid
// keeps its weights in narrow windows too. Amounts and dates are never cut.
class GridLayoutPolicy {
  public:
    static constexpr int kWideWindow = 1152; // wider windows use the weighted layout
    static constexpr int kLayoutSlack = 30;  // room kept for the scroll bar and frame
    static constexpr int kNarrowestColumn =
        24;                                  // what a column keeps when the grid is short of room
    static constexpr int kFitPrecision = 50; // rows measured by fit-to-content

    // Weights at every width, with a slack of its own: the columns always fit the grid.
    void keepWeightsWhenNarrow(int slack);
    bool keepsWeightsWhenNarrow() const { return m_weightsWhenNarrow; }
    // Whether a window this wide fits the columns to their contents.
    bool fitsToContents(int windowWidth) const;

    // Width of each column (-1: hidden, left as it is) in a window `windowWidth` wide, the grid
    // itself `gridWidth` wide.
    std::vector<int> widths(const std::vector<LayoutColumn> &columns, int windowWidth,
                            int gridWidth) const;
    // Each shown column at least as wide as its whole value (after new rows); a grid that keeps
    // its weights lays them out again instead.
    std::vector<int> widened(const std::vector<LayoutColumn> &columns) const;

  private:
    std::vector<int> weighted(const std::vector<LayoutColumn> &columns, int room) const;
    void shrinkToFit(std::vector<int> &widths, const std::vector<LayoutColumn> &columns,
                     int room) const;

    bool m_weightsWhenNarrow = false;
    int m_slack = kLayoutSlack;
};

} // namespace varnel
