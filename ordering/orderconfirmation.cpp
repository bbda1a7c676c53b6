#include "orderconfirmation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

QString siparisOzetiYazisi(const SiparisOzeti &o) {
    const QStringList lines = {
        QStringLiteral("Kullanıcı: ") + o.kullanici, QStringLiteral("Cari     : ") + o.cari,
        QStringLiteral("Teslim   : ") + o.teslim,    QStringLiteral("Kargo    : ") + o.kargoTuru,
        QStringLiteral("Tutar    : ") + o.tutar,     QStringLiteral("Kargo    : ") + o.kargo,
        QStringLiteral("Açıklama : ") + o.aciklama,
    };
    return lines.join(QStringLiteral("\r\n"));
}

TONAYSIP::TONAYSIP(const SiparisOzeti &ozet, QWidget *parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("ONAYSIP"));
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setFixedSize(527, 334);
    auto *layout = new QVBoxLayout(this);

    auto *box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    auto *boxLayout = new QVBoxLayout(box);
    // A label breaks lines at "\n" only.
    Label2 = new QLabel(siparisOzetiYazisi(ozet).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), box);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFixedSize(470, 171);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setTextFormat(Qt::PlainText);
    boxLayout->addWidget(Label2);
    layout->addWidget(box);

    auto *question = new QLabel(
        QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    question->setObjectName(QStringLiteral("onaySoru"));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    layout->addWidget(question, 1);

    auto *buttons = new QHBoxLayout;
    evet = new QPushButton(QStringLiteral("Evet"), this);
    hayir = new QPushButton(QStringLiteral("Hayır"), this);
    buttons->addWidget(evet);
    buttons->addStretch(1);
    buttons->addWidget(hayir);
    layout->addLayout(buttons);
    connect(evet, &QPushButton::clicked, this, &QDialog::accept);
    connect(hayir, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace varnel
