/*
 * Builds the order confirmation: orderSummaryText joins seven labelled fields with "\r\n", and the
 * dialog shows that text with "\n" line ends in a fixed-size plain-text label above the question.
 * Evet accepts the dialog and Hayır rejects it.
 */
#include "orderconfirmation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

QString orderSummaryText(const OrderSummary &o) {
    const QStringList lines = {
        QStringLiteral("Kullanıcı: ") + o.user, QStringLiteral("Cari     : ") + o.customer,
        QStringLiteral("Teslim   : ") + o.delivery,    QStringLiteral("Kargo    : ") + o.cargoKind,
        QStringLiteral("Tutar    : ") + o.amount,     QStringLiteral("Kargo    : ") + o.company,
        QStringLiteral("Açıklama : ") + o.note,
    };
    return lines.join(QStringLiteral("\r\n"));
}

// Qt::Tool shows it as a tool window of its parent, and the fixed size keeps the user and the
// layout from resizing it.
OrderConfirmationDialog::OrderConfirmationDialog(const OrderSummary &summary, QWidget *parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("orderConfirmation"));
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setFixedSize(527, 334);
    auto *layout = new QVBoxLayout(this);

    auto *box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    auto *boxLayout = new QVBoxLayout(box);
    // A label breaks lines at "\n" only.
    summaryLabel = new QLabel(orderSummaryText(summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), box);
    summaryLabel->setObjectName(QStringLiteral("orderSummary"));
    summaryLabel->setFixedSize(470, 171);
    summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text shows a note or customer name exactly as typed, never read as rich-text markup.
    summaryLabel->setTextFormat(Qt::PlainText);
    boxLayout->addWidget(summaryLabel);
    layout->addWidget(box);

    auto *question = new QLabel(
        QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    question->setObjectName(QStringLiteral("onaySoru"));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    // A stretch of 1 gives the question whatever height the fixed summary box leaves.
    layout->addWidget(question, 1);

    auto *buttons = new QHBoxLayout;
    yesButton = new QPushButton(QStringLiteral("Evet"), this);
    noButton = new QPushButton(QStringLiteral("Hayır"), this);
    buttons->addWidget(yesButton);
    // The stretch pushes Evet to the left edge and Hayır to the right.
    buttons->addStretch(1);
    buttons->addWidget(noButton);
    layout->addLayout(buttons);
    connect(yesButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(noButton, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace varnel
