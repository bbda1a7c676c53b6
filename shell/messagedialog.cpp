#include "messagedialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace varnel {

namespace {

struct ButtonKind {
    Dugme button;
    QMessageBox::StandardButton standard;
    const char *caption;
    int result;
};

// In the order of Odak.
const ButtonKind kButtons[] = {
    {Dugme::Evet, QMessageBox::Yes, "Evet", mrYes},
    {Dugme::Hayir, QMessageBox::No, "Hayır", mrNo},
    {Dugme::Tamam, QMessageBox::Ok, "Tamam", mrOk},
    {Dugme::Vazgec, QMessageBox::Cancel, "Vazgeç", mrCancel},
    {Dugme::Iptal, QMessageBox::Abort, "İptal", mrAbort},
    {Dugme::Tekrar, QMessageBox::Retry, "Tekrar", mrRetry},
    {Dugme::Atla, QMessageBox::Ignore, "Atla", mrIgnore},
    {Dugme::Tumu, QMessageBox::SaveAll, "Tümü", mrAll},
    {Dugme::TumuneHayir, QMessageBox::NoToAll, "Tümüne Hayır", mrNoToAll},
    {Dugme::TumuneEvet, QMessageBox::YesToAll, "Tümüne Evet", mrYesToAll},
    {Dugme::Yardim, QMessageBox::Help, "Yardım", mrHelp},
};

struct KindLook {
    const char *caption;
    QMessageBox::Icon icon;
};

const KindLook kKinds[] = {
    {"Uyarı", QMessageBox::Warning},
    {"Hata", QMessageBox::Critical},
    {"Bilgi", QMessageBox::Information},
    {"Soru", QMessageBox::Question},
};

} // namespace

int MesajGoster(const QString &text, MesajTuru kind, Dugmeler buttons, Odak focus,
                QWidget *owner) {
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setText(text);
    const int k = static_cast<int>(kind);
    if (k >= 0 && k < 4) {
        box.setWindowTitle(QString::fromUtf8(kKinds[k].caption));
        // The icon also raises the desktop's alert of that kind, with its sound where the
        // desktop has one.
        box.setIcon(kKinds[k].icon);
    }
    QFont font = box.font();
    font.setPointSize(15);
    box.setFont(font);

    QAbstractButton *focused = nullptr;
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonKind &b = kButtons[i];
        if (!buttons.testFlag(b.button))
            continue;
        QPushButton *button = box.addButton(b.standard);
        button->setText(QString::fromUtf8(b.caption));
        if (static_cast<std::size_t>(focus) == i)
            focused = button;
    }
    if (focused) {
        box.setDefaultButton(static_cast<QPushButton *>(focused));
        focused->setFocus();
    }
    box.exec();

    QAbstractButton *pressed = box.clickedButton();
    for (const ButtonKind &b : kButtons)
        if (pressed && box.standardButton(pressed) == b.standard)
            return b.result;
    return mrNone;
}

} // namespace varnel
