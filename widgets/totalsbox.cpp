/*
 * Builds a five-row grid of caption and value labels, names each value label from the table below,
 * and afterwards changes only a row's text or visibility. The Row enum indexes m_rows, so its
 * order must match the table's.
 */
#include "totalsbox.h"

#include "elidedlabel.h"

#include <QGridLayout>
#include <QLabel>

namespace varnel {

TotalsBox::TotalsBox(QWidget *parent) : QGroupBox(QStringLiteral("Tutar"), parent) {
    setObjectName(QStringLiteral("toplamlar"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(5, 4, 5, 4);
    const struct {
        const char *caption;
        const char *name;
    } rows[] = {
        {"Toplam:", "aratoplaml"}, {"İndirim Toplam:", "indiriml"},   {"Ara Toplam:", "nettutarl"},
        {"Vergi:", "vergil"},      {"Genel Toplam:", "geneltoplaml"},
    };
    int captions = 0;
    // rows and m_rows both hold five entries in Row order, so index i is also the Row value.
    // captions ends as the pixel width of the widest caption.
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Line &line = m_rows[std::size_t(i)];
        line.caption = new QLabel(QString::fromUtf8(rows[i].caption), this);
        // Amounts are cut, never the window widened: the box keeps a width of its own.
        line.value = new ElidedLabel(this, Qt::ElideLeft);
        line.value->setObjectName(QString::fromLatin1(rows[i].name));
        line.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(line.caption, i, 0);
        grid->addWidget(line.value, i, 1);
        captions =
            qMax(captions, line.caption->fontMetrics().horizontalAdvance(line.caption->text()));
    }
    for (QLabel *bold : {m_rows[GrandTotal].caption, m_rows[GrandTotal].value}) {
        QFont font = bold->font();
        font.setBold(true);
        bold->setFont(font);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, captions);
    // The value column's minimum width is kWidestAmount measured in the bold grand-total font.
    // Amounts up to that width show whole.
    grid->setColumnMinimumWidth(
        1, m_rows[GrandTotal].value->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestAmount)));
}

void TotalsBox::setValue(Row row, const QString &text) {
    m_rows[row].value->setText(text);
}

void TotalsBox::setRowShown(Row row, bool shown) {
    m_rows[row].caption->setVisible(shown);
    m_rows[row].value->setVisible(shown);
}

} // namespace varnel
