#pragma once

// A small document writer over libharu for the server's PDFs (receipts, reports): A4 pages,
// one embedded TrueType font with UTF-8 text so the Turkish letters print, headings, label and
// value lines, and tables whose header repeats on every page they run onto.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::appserver {

// The document cannot be made: the font file is missing or libharu failed.
class PdfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PdfColumn {
    std::string title;
    double width = 0; // points
    bool right = false;
};

class PdfWriter {
  public:
    enum class Orientation { Portrait, Landscape };

    explicit PdfWriter(std::string_view title, Orientation orientation = Orientation::Portrait);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    void heading(std::string_view text);
    void text(std::string_view text);
    void field(std::string_view label, std::string_view value);
    void space(double points);

    // Starts a table: its header now, again on each new page until the next table.
    void table(std::vector<PdfColumn> columns);
    // One row; texts too wide for their column are cut. `strong` rows (totals) are shaded.
    void row(const std::vector<std::string> &cells, bool strong = false);

    // The finished document's bytes; the writer is spent afterwards.
    std::string finish();

  private:
    struct State;
    void newPage();
    void ensureRoom(double height);
    void tableHeader();
    void write(double x, double y, double size, std::string_view text, double width = 0,
               bool right = false);

    std::unique_ptr<State> m_state;
};

// The font the writer embeds, fixed at build time.
const char *pdfFontPath();

} // namespace varnel::appserver
