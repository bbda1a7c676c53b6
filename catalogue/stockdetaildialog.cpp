/*
 * Builds the stock detail dialog in code and keeps its price boxes in step with what is typed. The
 * constructor lays out the item labels, the picture, the quantity and the amount boxes. It wires
 * the quantity so that each change runs showTotalForQuantity and recompute, and both of these read
 * figures(), which calls computeLine with discountRates and vatRate. markQuantity marks a quantity
 * text the box cannot accept, and confirm will not accept the dialog until that text can be sent.
 * Each activation starts loadWebPicture, which fetches the bytes on a worker and hands them to
 * showPicture on the dialog. Callers set vatRate, discountRates, stockNumber and the boxes before
 * exec.
 */
#include "stockdetaildialog.h"

#include "linefigures.h"

#include "shell/async.h"
#include "shell/appcontext.h"
#include "server/errors.h"
#include "server/httpget.h"
#include "widgets/amountbox.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace varnel {

namespace {

// The placeholder has the picture label's minimum size, 350×254, so swapping in a real picture of
// that size keeps the layout still.
QPixmap placeholderPicture() {
    QPixmap pixmap(350, 254);
    pixmap.fill(QColor(246, 249, 251));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(200, 205, 212), 2, Qt::DashLine));
    // The frame is inset so that its 2-pixel dashed pen is not clipped at the pixmap's edges.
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

// webRoot is joined directly to the handler name, so it must already end with its separator; stock
// number 42 gives the query id=42.
QString pictureAddress(const QString &webRoot, int stockNumber) {
    QUrl url(webRoot + QStringLiteral("resimgoster.ashx"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::number(stockNumber));
    url.setQuery(query);
    return url.toString();
}

} // namespace

StockDetailDialog::StockDetailDialog(const AppContext &app, QWidget *parent)
    : QDialog(parent), m_app(app) {
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    resize(550, 631);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    // Pointers to the member pointers let one loop create and store all five value labels; the
    // three arrays must stay in the same order.
    QLabel **values[] = {&barcode, &itemName, &finishCode, &brand, &modelLabel};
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

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(350, 254);
    picture->setPixmap(placeholderPicture());
    layout->addWidget(picture, 1);

    auto *bottom = new QGridLayout;
    quantity = new QSpinBox(this);
    quantity->setObjectName(QStringLiteral("adet"));
    // With a minimum of 1, a typed "0" or an empty text is not acceptable input, and markQuantity
    // relies on that.
    quantity->setRange(1, 10000);
    quantity->setValue(1);
    quantity->setStyleSheet(QStringLiteral("background: rgb(246, 249, 251);"));
    unitPrice = new AmountBox(this);
    unitPrice->setObjectName(QStringLiteral("birimfiyat"));
    discountAmountBox = new AmountBox(this);
    discountAmountBox->setObjectName(QStringLiteral("indtutar"));
    priceWithVatBox = new AmountBox(this);
    priceWithVatBox->setObjectName(QStringLiteral("kdvdahiltutar"));
    totalBox = new AmountBox(this);
    totalBox->setObjectName(QStringLiteral("geneltutar"));
    priceCaption = caption(QStringLiteral("Fiyat:"), 20, this);
    discountCaption = caption(QStringLiteral("İndirim:"), 20, this);
    QWidget *boxes[] = {quantity, unitPrice, discountAmountBox, priceWithVatBox, totalBox};
    QLabel *labels[] = {caption(QStringLiteral("Adet:"), 20, this), priceCaption, discountCaption,
                        caption(QStringLiteral("KDV Dahil:"), 20, this),
                        caption(QStringLiteral("Tutar:"), 20, this)};
    for (int i = 0; i < 5; ++i) {
        QFont font = boxes[i]->font();
        font.setPixelSize(20);
        boxes[i]->setFont(font);
        bottom->addWidget(labels[i], i, 0);
        bottom->addWidget(boxes[i], i, 1);
    }
    addButton = new QPushButton(QStringLiteral("Sipariş ekle"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    cancelButton = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Auto-default is off so that Enter in a box does not press a button; eventFilter decides what
    // Enter does.
    addButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    bottom->addWidget(addButton, 0, 2, 2, 1);
    bottom->addWidget(cancelButton, 3, 2, 2, 1);
    // The hint is built from the spin box's range, so it follows any change to that range.
    quantityHint = new QLabel(QStringLiteral("Adet %1 ile %2 arasında olmalıdır.")
                                  .arg(quantity->minimum())
                                  .arg(quantity->maximum()),
                              this);
    quantityHint->setObjectName(QStringLiteral("quantityHint"));
    quantityHint->setStyleSheet(QStringLiteral("color: rgb(200, 16, 46);"));
    quantityHint->hide();
    bottom->addWidget(quantityHint, 5, 0, 1, 3);
    layout->addLayout(bottom);

    connect(addButton, &QPushButton::clicked, this, &StockDetailDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(quantity, &QSpinBox::valueChanged, this, [this] {
        showTotalForQuantity();
        recompute();
    });
    // The spin box tells only texts that make a value; its editor tells every text.
    connect(quantity->findChild<QLineEdit *>(), &QLineEdit::textChanged, this,
            &StockDetailDialog::markQuantity);
    // Key events from the quantity and the amount boxes go through eventFilter, for Enter handling
    // and for recomputing on key release.
    quantity->installEventFilter(this);
    for (AmountBox *box : {unitPrice, discountAmountBox, priceWithVatBox, totalBox})
        box->installEventFilter(this);
    quantity->setFocus();
}

void StockDetailDialog::setItem(const QString &barkodText, const QString &adiText,
                            const QString &finishText, const QString &markaText,
                            const QString &modelText) {
    barcode->setText(barkodText);
    itemName->setText(adiText);
    finishCode->setText(finishText);
    brand->setText(markaText);
    modelLabel->setText(modelText);
}

int StockDetailDialog::quantityValue() const { return quantity->value(); }

// The figures follow the quantity shown: none for one that cannot be sent, nor for a price the
// basket cannot hold.
std::optional<LineFigures> StockDetailDialog::figures() const {
    // A quantity text that cannot be sent gives no figures, so the boxes never show amounts for a
    // different quantity than the one typed.
    if (!quantity->hasAcceptableInput())
        return std::nullopt;
    return computeLine(unitPrice->value(), quantityValue(), discountRates, vatRate);
}

void StockDetailDialog::recompute() {
    const auto figures = this->figures();
    // Boxes are cleared rather than left holding figures for an older quantity or price.
    if (!figures) {
        for (AmountBox *box : {discountAmountBox, priceWithVatBox, totalBox})
            box->clear();
        return;
    }
    discountAmountBox->setValue(figures->discountAmount);
    priceWithVatBox->setValue(figures->unitPriceWithVat);
    totalBox->setValue(figures->total);
}

// The line total the server will store; the VAT-inclusive unit price times the quantity would
// round twice and can differ by a kuruş.
void StockDetailDialog::showTotalForQuantity() {
    const auto figures = this->figures();
    if (figures)
        totalBox->setValue(figures->total);
    else
        totalBox->clear();
}

void StockDetailDialog::markQuantity() {
    // A text the box cannot take ("0", empty) is not the quantity that would be sent.
    const bool sendable = quantity->hasAcceptableInput();
    // The "refused" property keeps the last marked state, so the style and hint change only when
    // the state flips; an unset property reads as false, that is, sendable.
    if (quantity->property("refused").toBool() == !sendable)
        return;
    quantity->setProperty("refused", !sendable);
    quantity->setStyleSheet(sendable ? QStringLiteral("background: rgb(246, 249, 251);")
                                     : QStringLiteral("background: rgb(253, 232, 232);"
                                                      "border: 2px solid rgb(200, 16, 46);"));
    quantity->setToolTip(sendable ? QString() : quantityHint->text());
    quantityHint->setVisible(!sendable);
    showTotalForQuantity();
    recompute();
}

void StockDetailDialog::confirm() {
    // The mark is brought up to date first, so a click after typing "0" shows the hint before the
    // click is refused.
    markQuantity();
    if (!quantity->hasAcceptableInput()) {
        quantity->setFocus();
        quantity->selectAll();
        return;
    }
    accept();
}

bool StockDetailDialog::showPicture(const QByteArray &bytes, const char *format) {
    QPixmap decoded;
    if (!decoded.loadFromData(bytes, format))
        return false;
    // The area is at least 350×254, or larger if the label has grown. Only pictures bigger than
    // the area are scaled: 700×300 becomes 350×150, and a 200×100 picture keeps its size.
    const QSize area = picture->size().expandedTo(QSize(350, 254));
    if (decoded.width() > area.width() || decoded.height() > area.height())
        decoded = decoded.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture->setPixmap(decoded);
    return true;
}

void StockDetailDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The caller may leave the quantity at 1, so no value change ever fires; the total is filled
    // in here instead.
    showTotalForQuantity();
}

void StockDetailDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // Every activation, not just the first, loads the picture again and selects the quantity, so
    // typing replaces it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        loadWebPicture();
        quantity->selectAll();
    }
}

bool StockDetailDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter in the quantity box confirms, and Enter in the unit price box is swallowed; the
        // other boxes pass it on.
        if (enter && watched == quantity) {
            confirm();
            return true;
        }
        if (enter && watched == unitPrice)
            return true;
    }
    // A key released in an amount box may have changed the price, so the figures are worked out
    // again.
    if (event->type() == QEvent::KeyRelease && watched != quantity)
        recompute();
    return QDialog::eventFilter(watched, event);
}

void StockDetailDialog::loadWebPicture() {
    // The worker writes into the shared buffer and the dialog reads it only after the worker has
    // finished, so no copy of the buffer is needed between them.
    auto body = std::make_shared<QByteArray>();
    const std::string address = pictureAddress(m_app.configuration.webRoot, stockNumber).toStdString();
    onWorker([body, address] {
        try {
            using namespace std::chrono_literals;
            // Both time limits are 5 seconds, so a slow web site does not hold the worker for
            // long.
            const HttpGetResult answer = httpGet(address, 5000ms, 5000ms);
            if (answer.body.size() >= kSmallestPicture)
                *body = QByteArray::fromStdString(answer.body);
        } catch (const ConnectionError &) {
            // No picture from the web site: the one shown stays.
        }
    }).then(this, [this, body] {
        // An empty buffer means no usable answer; bytes that do not decode leave the current
        // picture in place.
        if (!body->isEmpty())
            showPicture(*body);
    }, m_app.showError);
}

} // namespace varnel
