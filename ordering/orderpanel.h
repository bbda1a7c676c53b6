#pragma once

#include "server/datatable.h"
#include "shell/page.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace varnel {

class Basket;
class TServerMethods1Client;

// The boxes of the basket's lower panel keep narrow margins, so that at 1024 pixels every
// choice and every total shows whole.
inline constexpr QMargins kBoxMargins{5, 4, 5, 4};

// The server keeps an order's note up to this many characters.
inline constexpr int kMaxNoteCharacters = 1000;
// The note box is never narrower than a line of this many characters.
inline constexpr int kNoteLineCharacters = 30;

// The delivery kinds and the cargo kinds (TeslimVer, KargoVer), read by position: an id and a
// name. A list of another shape is the call's error, so the choices fill together or not at all.
struct OrderChoices {
    DataTable delivery;
    DataTable cargoKinds;
};
OrderChoices readOrderChoices(TServerMethods1Client &client);
// The cargo companies of a cargo kind (KargolarVer): SIRANO, ADI and UYARI.
DataTable readCargoCompanies(TServerMethods1Client &client, std::int32_t cargoKind);

// The order part of the basket tab: delivery kind, cargo kind, cargo company, the note and
// "Gönder". The server turns the basket's marked lines into the order; the order names the
// lines and the total the user confirmed, and the server orders nothing else.
class OrderPanel : public QWidget {
    Q_OBJECT
public:
    OrderPanel(const PageContext &context, Basket &basket, QWidget *parent = nullptr);

    QGroupBox *deliveryBox() const { return m_deliveryBox; }
    QGroupBox *cargoKindBox() const { return m_cargoKindBox; }
    QComboBox *companyBox() const { return m_companyBox; }
    QLabel *companyWarning() const { return m_companyWarning; }
    QPlainTextEdit *noteBox() const { return m_note; }
    QLabel *noteCount() const { return m_noteCount; }
    QPushButton *sendButton() const { return m_send; }
    // The entries of a choice group, in order, and the chosen one (-1: none).
    QStringList deliveryEntries() const;
    QStringList cargoKindEntries() const;
    int deliveryIndex() const;
    int cargoKindIndex() const;
    void chooseDelivery(int index);
    void chooseCargoKind(int index); // as a click: loads the companies

    // Tab comes from `before` into the panel and leaves "Gönder" for `after`.
    void setTabNeighbours(QWidget *before, QWidget *after);

    void loadChoices();
    void setChoices(const OrderChoices &choices);
    void onSend(); // "Gönder"

    // Told when the order's answer stayed lost and its lines are still in the basket.
    static const QString kOrderOutcomeUnknown;

private:
    struct Choice {
        QGroupBox *box;
        QButtonGroup *buttons;
        std::vector<int> ids;
    };
    void fill(Choice &choice, const DataTable &rows);
    void chainTabs();
    QStringList entries(const Choice &choice) const;
    int index(const Choice &choice) const;
    void onCargoKindChosen();
    void loadCompanies(int cargoKind);
    void onCompanyChanged();
    void keepNoteWithinLimit();

    PageContext m_context;
    Basket &m_basket;
    QGroupBox *m_deliveryBox;
    QGroupBox *m_cargoKindBox;
    Choice m_delivery;
    Choice m_cargoKind;
    QComboBox *m_companyBox;
    QLabel *m_companyWarning;
    QPlainTextEdit *m_note;
    QLabel *m_noteCount;
    QPushButton *m_send;
    QWidget *m_tabBefore = nullptr;
    QWidget *m_tabAfter = nullptr;
    DataTable m_companies; // the companies of the chosen cargo kind
};

} // namespace varnel
