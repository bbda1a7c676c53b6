#include "stockdetaildialog.h"

#include "linefigures.h"

#include "shell/async.h"
#include "core/formats.h"
#include "shell/configuration.h"
#include "server/errors.h"
#include "server/httpget.h"
#include "widgets/amountbox.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace varnel {

namespace {

QPixmap placeholderPicture() {
    QPixmap pixmap(350, 254);
    pixmap.fill(QColor(246, 249, 251));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(200, 205, 212), 2, Qt::DashLine));
    painter.drawRect(pixmap.rect().adjusted(4, 4, -5, -5));
    painter.setPen(QColor(67, 76, 88));
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Resim yok"));
    return pixmap;
}

QLabel *caption(const QString &text, int pixelSize, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));
    return label;
}

QString pictureAddress(int stokno) {
    QUrl url(configuration().webRoot + QStringLiteral("resimgoster.ashx"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::number(stokno));
    url.setQuery(query);
    return url.toString();
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    resize(550, 631);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    QLabel **values[] = {&barkod, &adi, &finishkod, &marka, &model};
    const char *captions[] = {"Barkod:", "Açıklama:", "Finish Kod:", "Marka:", "Model:"};
    const char *names[] = {"barkod", "adi", "finishkod", "marka", "model"};
    for (int i = 0; i < 5; ++i) {
        top->addWidget(caption(QString::fromUtf8(captions[i]), 11, this), i, 0);
        *values[i] = caption(QString(), 11, this);
        (*values[i])->setObjectName(QString::fromLatin1(names[i]));
        (*values[i])->setWordWrap(true);
        top->addWidget(*values[i], i, 1);
    }
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(350, 254);
    Image1->setPixmap(placeholderPicture());
    layout->addWidget(Image1, 1);

    auto *bottom = new QGridLayout;
    adet = new QSpinBox(this);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(1, 10000);
    adet->setValue(1);
    adet->setStyleSheet(QStringLiteral("background: rgb(246, 249, 251);"));
    birimfiyat = new AmountBox(this);
    birimfiyat->setObjectName(QStringLiteral("birimfiyat"));
    indtutar = new AmountBox(this);
    indtutar->setObjectName(QStringLiteral("indtutar"));
    kdvdahiltutar = new AmountBox(this);
    kdvdahiltutar->setObjectName(QStringLiteral("kdvdahiltutar"));
    geneltutar = new AmountBox(this);
    geneltutar->setObjectName(QStringLiteral("geneltutar"));
    Label2 = caption(QStringLiteral("Fiyat:"), 20, this);
    indirimoran = caption(QStringLiteral("İndirim:"), 20, this);
    QWidget *boxes[] = {adet, birimfiyat, indtutar, kdvdahiltutar, geneltutar};
    QLabel *labels[] = {caption(QStringLiteral("Adet:"), 20, this), Label2, indirimoran,
                        caption(QStringLiteral("KDV Dahil:"), 20, this),
                        caption(QStringLiteral("Tutar:"), 20, this)};
    for (int i = 0; i < 5; ++i) {
        QFont font = boxes[i]->font();
        font.setPixelSize(20);
        boxes[i]->setFont(font);
        bottom->addWidget(labels[i], i, 0);
        bottom->addWidget(boxes[i], i, 1);
    }
    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), this);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    ParcaliTus1->setAutoDefault(false);
    ParcaliTus2->setAutoDefault(false);
    bottom->addWidget(ParcaliTus1, 0, 2, 2, 1);
    bottom->addWidget(ParcaliTus2, 3, 2, 2, 1);
    layout->addLayout(bottom);

    connect(ParcaliTus1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ParcaliTus2, &QPushButton::clicked, this, &QDialog::reject);
    connect(adet, &QSpinBox::valueChanged, this, [this] {
        TutarYaz();
        Hesapla();
    });
    adet->installEventFilter(this);
    for (AmountBox *box : {birimfiyat, indtutar, kdvdahiltutar, geneltutar})
        box->installEventFilter(this);
    adet->setFocus();
}

void Tstokayarinti::setItem(const QString &barkodText, const QString &adiText,
                            const QString &finishText, const QString &markaText,
                            const QString &modelText) {
    barkod->setText(barkodText);
    adi->setText(adiText);
    finishkod->setText(finishText);
    marka->setText(markaText);
    model->setText(modelText);
}

int Tstokayarinti::miktar() const { return adet->value(); }

void Tstokayarinti::Hesapla() {
    const SatirHesabi s = varnel::Hesapla(birimfiyat->value(), miktar(), ind, kdvoran);
    indtutar->setValue(s.indirimTutari);
    kdvdahiltutar->setValue(s.kdvDahil);
    geneltutar->setValue(s.tutar);
}

void Tstokayarinti::TutarYaz() { geneltutar->setValue(Yuvarla(miktar() * kdvlifiyat)); }

bool Tstokayarinti::resmiYukle(const QByteArray &bytes, const char *format) {
    QPixmap picture;
    if (!picture.loadFromData(bytes, format))
        return false;
    const QSize area = Image1->size().expandedTo(QSize(350, 254));
    if (picture.width() > area.width() || picture.height() > area.height())
        picture = picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(picture);
    return true;
}

void Tstokayarinti::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    TutarYaz();
}

void Tstokayarinti::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ResimGoster();
        adet->selectAll();
    }
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == adet) {
            accept();
            return true;
        }
        if (enter && watched == birimfiyat)
            return true;
    }
    if (event->type() == QEvent::KeyRelease && watched != adet)
        Hesapla();
    return QDialog::eventFilter(watched, event);
}

void Tstokayarinti::ResimGoster() {
    auto body = std::make_shared<QByteArray>();
    const std::string address = pictureAddress(_stokno).toStdString();
    Async([body, address] {
        try {
            using namespace std::chrono_literals;
            const HttpGetResult answer = httpGet(address, 5000ms, 5000ms);
            if (answer.body.size() >= kEnKucukResim)
                *body = QByteArray::fromStdString(answer.body);
        } catch (const ConnectionError &) {
            // No picture from the web site: the one shown stays.
        }
    }).Await(this, [this, body] {
        if (!body->isEmpty())
            resmiYukle(*body);
    });
}

} // namespace varnel
