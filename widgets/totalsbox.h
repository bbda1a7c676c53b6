#pragma once

#include <QGroupBox>

#include <array>

class QLabel;

namespace varnel {

// The widest amount the box shows whole; a wider one is cut at the left, whole in its tooltip.
inline constexpr char kWidestAmount[] = "999.999.999,99";

// The "Tutar" box: five rows of a caption and a right-aligned value, the last one bold. The
// value labels are named as the pages address them: "aratoplaml", "indiriml", "nettutarl",
// "vergil", "geneltoplaml".
class TotalsBox : public QGroupBox {
    Q_OBJECT
  public:
    enum Row { Total, Discount, Subtotal, Tax, GrandTotal };

    explicit TotalsBox(QWidget *parent = nullptr);

    void setValue(Row row, const QString &text);
    QLabel *value(Row row) const { return m_rows[row].value; }
    // A hidden row keeps its share of the width, so the box does not jump.
    void setRowShown(Row row, bool shown);

  private:
    struct Line {
        QLabel *caption;
        QLabel *value;
    };
    std::array<Line, 5> m_rows{};
};

} // namespace varnel
