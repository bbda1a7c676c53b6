/*
 * Builds a PDF in memory with libharu. The constructor loads and embeds a TrueType font, opens the
 * first page and writes a title. The items that follow are laid out downward from a y cursor kept
 * in State, and ensureRoom starts a new page, repeating the open table's header, when an item
 * would cross the bottom margin. libharu errors reach State::error through a callback, and check
 * turns them into PdfError. finish serialises the document to bytes.
 */
#include "pdfwriter.h"

#include <hpdf.h>

#include <filesystem>

namespace varnel::appserver {

namespace {

// Layout is in points: the margin on every side, the body text size, and the height of each text
// line, field or table row.
constexpr double kMargin = 40;
constexpr double kTextSize = 9;
constexpr double kRowHeight = 14;

// libharu reports errors through a callback; the first one is kept and checked after each
// step, since an exception must not cross its C frames.
void keepError(HPDF_STATUS error, HPDF_STATUS detail, void *data) {
    // Only the first failure is kept; when error is HPDF_OK, the detail code is kept instead.
    auto *first = static_cast<HPDF_STATUS *>(data);
    if (*first == HPDF_OK)
        *first = error != HPDF_OK ? error : detail;
}

// At most `width` points of `text`, cut at a character boundary.
std::string fitted(HPDF_Page page, std::string_view text, double width) {
    std::string s(text);
    while (!s.empty() && HPDF_Page_TextWidth(page, s.c_str()) > width) {
        std::size_t end = s.size() - 1;
        // Each pass drops one UTF-8 character by stepping back over continuation bytes to its lead
        // byte. For "Aç" (41 C3 A7), end moves from 2 to 1, leaving "A". The result is empty if no
        // character fits.
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            --end;
        s.resize(end);
    }
    return s;
}

} // namespace

const char *pdfFontPath() {
    return VARNEL_PDF_FONT;
}

// State is kept on the heap, so the &error pointer passed to libharu stays valid. HPDF_Free
// releases the document with its pages and font.
struct PdfWriter::State {
    HPDF_STATUS error = HPDF_OK;
    HPDF_Doc doc = nullptr;
    HPDF_Font font = nullptr;
    HPDF_Page page = nullptr;
    Orientation orientation = Orientation::Portrait;
    double y = 0;
    int pages = 0;
    std::vector<PdfColumn> columns;

    ~State() {
        if (doc)
            HPDF_Free(doc);
    }
    void check(const char *what) const {
        if (error != HPDF_OK)
            throw PdfError(std::string("PDF yazılamadı (") + what + ", libharu hata " +
                           std::to_string(error) + ")");
    }
};

PdfWriter::PdfWriter(std::string_view title, Orientation orientation)
    : m_state(std::make_unique<State>()) {
    const char *font = pdfFontPath();
    std::error_code ec;
    // Checking the file first gives a missing font a clear message. The error_code overload keeps
    // filesystem from throwing.
    if (!std::filesystem::is_regular_file(font, ec))
        throw PdfError(std::string("PDF yazı tipi bulunamadı: ") + font +
                       " (Debian paketi fonts-dejavu-core)");
    State &s = *m_state;
    s.orientation = orientation;
    s.doc = HPDF_New(keepError, &s.error);
    if (!s.doc)
        throw PdfError("PDF belgesi oluşturulamadı");
    HPDF_SetCompressionMode(s.doc, HPDF_COMP_ALL);
    // UTF encodings must be enabled before the UTF-8 encoder is selected and the font is fetched
    // with it.
    HPDF_UseUTFEncodings(s.doc);
    HPDF_SetCurrentEncoder(s.doc, "UTF-8");
    const char *name = HPDF_LoadTTFontFromFile(s.doc, font, HPDF_TRUE);
    s.check("yazı tipi");
    s.font = HPDF_GetFont(s.doc, name, "UTF-8");
    s.check("yazı tipi");
    newPage();
    heading(title);
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::newPage() {
    State &s = *m_state;
    s.page = HPDF_AddPage(s.doc);
    HPDF_Page_SetSize(s.page, HPDF_PAGE_SIZE_A4,
                      s.orientation == Orientation::Landscape ? HPDF_PAGE_LANDSCAPE
                                                              : HPDF_PAGE_PORTRAIT);
    ++s.pages;
    // The page number goes 20 points from the bottom, below the body area. The cursor then moves
    // to the top margin, which is 802 on portrait A4.
    write(kMargin, kMargin / 2, 7, "Sayfa " + std::to_string(s.pages));
    s.y = HPDF_Page_GetHeight(s.page) - kMargin;
    s.check("sayfa");
}

void PdfWriter::ensureRoom(double height) {
    // At y 50, a 14-point row would end at 36, below the margin, so a new page starts.
    if (m_state->y - height >= kMargin)
        return;
    newPage();
    if (!m_state->columns.empty())
        tableHeader();
}

void PdfWriter::write(double x, double y, double size, std::string_view text, double width,
                      bool right) {
    State &s = *m_state;
    HPDF_Page_SetFontAndSize(s.page, s.font, static_cast<HPDF_REAL>(size));
    const std::string shown = width > 0 ? fitted(s.page, text, width) : std::string(text);
    // The cell's unused width shifts x, so a 40-point text in a 100-point cell starts 60 points
    // in.
    if (right)
        x += width - HPDF_Page_TextWidth(s.page, shown.c_str());
    HPDF_Page_BeginText(s.page);
    HPDF_Page_TextOut(s.page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), shown.c_str());
    HPDF_Page_EndText(s.page);
}

void PdfWriter::heading(std::string_view text) {
    ensureRoom(24);
    m_state->y -= 16;
    write(kMargin, m_state->y, 14, text);
    m_state->y -= 10;
}

void PdfWriter::text(std::string_view text) {
    ensureRoom(kRowHeight);
    m_state->y -= kRowHeight;
    write(kMargin, m_state->y, kTextSize, text);
}

void PdfWriter::field(std::string_view label, std::string_view value) {
    ensureRoom(kRowHeight);
    m_state->y -= kRowHeight;
    write(kMargin, m_state->y, kTextSize, label, 130);
    write(kMargin + 140, m_state->y, kTextSize, value,
          HPDF_Page_GetWidth(m_state->page) - 2 * kMargin - 140);
}

void PdfWriter::space(double points) {
    // There is no page check here; the next item's ensureRoom breaks the page.
    m_state->y -= points;
}

void PdfWriter::table(std::vector<PdfColumn> columns) {
    // Columns stay set, so any later page break, even one from text or field, repeats this header.
    // Room for three rows keeps the header from sitting alone at a page's foot.
    m_state->columns = std::move(columns);
    ensureRoom(3 * kRowHeight);
    tableHeader();
}

void PdfWriter::tableHeader() {
    State &s = *m_state;
    std::vector<std::string> titles;
    for (const PdfColumn &c : s.columns)
        titles.push_back(c.title);
    row(titles, true);
    double x = kMargin;
    for (const PdfColumn &c : s.columns)
        x += c.width;
    HPDF_Page_SetLineWidth(s.page, 0.5);
    HPDF_Page_MoveTo(s.page, kMargin, static_cast<HPDF_REAL>(s.y - 3));
    HPDF_Page_LineTo(s.page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(s.y - 3));
    HPDF_Page_Stroke(s.page);
}

void PdfWriter::row(const std::vector<std::string> &cells, bool strong) {
    State &s = *m_state;
    ensureRoom(kRowHeight);
    s.y -= kRowHeight;
    double x = kMargin;
    if (strong) {
        double width = 0;
        for (const PdfColumn &c : s.columns)
            width += c.width;
        // The grey band starts 3 points below the baseline and is one row high. Fill then returns
        // to black for the text.
        HPDF_Page_SetGrayFill(s.page, 0.9f);
        HPDF_Page_Rectangle(s.page, kMargin, static_cast<HPDF_REAL>(s.y - 3),
                            static_cast<HPDF_REAL>(width), kRowHeight);
        HPDF_Page_Fill(s.page);
        HPDF_Page_SetGrayFill(s.page, 0);
    }
    // Cells without a column, and columns without a cell, are skipped.
    for (std::size_t i = 0; i < s.columns.size() && i < cells.size(); ++i) {
        const PdfColumn &c = s.columns[i];
        write(x + 2, s.y, kTextSize, cells[i], c.width - 4, c.right);
        x += c.width;
    }
}

std::string PdfWriter::finish() {
    State &s = *m_state;
    // The document is saved into libharu's memory stream and copied out; size becomes the count
    // actually read.
    HPDF_SaveToStream(s.doc);
    s.check("kayıt");
    std::string bytes(HPDF_GetStreamSize(s.doc), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(s.doc, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
    s.check("okuma");
    bytes.resize(size);
    return bytes;
}

} // namespace varnel::appserver
