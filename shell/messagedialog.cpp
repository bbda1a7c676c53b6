/*
 * Builds a modal QMessageBox from the kind, the button flags and the focus. The kind picks the
 * caption and icon from one table, and each requested flag adds a Qt standard button relabelled in
 * Turkish from another. The button that was pressed is mapped back to its answer code through the
 * same button table.
 */
#include "messagedialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace varnel {

namespace {

// Ties one MessageButton flag to the Qt standard button that carries it, its caption and its
// answer code. All is carried by SaveAll.
struct ButtonKind {
    MessageButton button;
    QMessageBox::StandardButton standard;
    const char *caption;
    int result;
};

// In the order of MessageFocus.
const ButtonKind kButtons[] = {
    {MessageButton::Yes, QMessageBox::Yes, "Evet", kAnswerYes},
    {MessageButton::No, QMessageBox::No, "Hayır", kAnswerNo},
    {MessageButton::Ok, QMessageBox::Ok, "Tamam", kAnswerOk},
    {MessageButton::Cancel, QMessageBox::Cancel, "Vazgeç", kAnswerCancel},
    {MessageButton::Abort, QMessageBox::Abort, "İptal", kAnswerAbort},
    {MessageButton::Retry, QMessageBox::Retry, "Tekrar", kAnswerRetry},
    {MessageButton::Ignore, QMessageBox::Ignore, "Atla", kAnswerIgnore},
    {MessageButton::All, QMessageBox::SaveAll, "Tümü", kAnswerAll},
    {MessageButton::NoToAll, QMessageBox::NoToAll, "Tümüne Hayır", kAnswerNoToAll},
    {MessageButton::YesToAll, QMessageBox::YesToAll, "Tümüne Evet", kAnswerYesToAll},
    {MessageButton::Help, QMessageBox::Help, "Yardım", kAnswerHelp},
};

struct KindLook {
    const char *caption;
    QMessageBox::Icon icon;
};

// Indexed by the MessageKind value, so its order must stay Warning, Error, Information, Question.
const KindLook kKinds[] = {
    {"Uyarı", QMessageBox::Warning},
    {"Hata", QMessageBox::Critical},
    {"Bilgi", QMessageBox::Information},
    {"Soru", QMessageBox::Question},
};

} // namespace

int showMessage(const QString &text, MessageKind kind, MessageButtons buttons, MessageFocus focus,
                QWidget *owner) {
    // Without an active window the owner stays null and the box has no parent.
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setText(text);
    const int k = static_cast<int>(kind);
    // Guards the index into kKinds; any other kind keeps QMessageBox's default caption and no
    // icon.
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
    // Buttons are added in table order. The focus is matched against the index into kButtons, so
    // the table must follow MessageFocus: Ok (2) matches kButtons[2]. A focus whose button was not
    // requested leaves no default button.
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

    // When no button was pressed, or it matches no table entry, the answer is kAnswerNone.
    QAbstractButton *pressed = box.clickedButton();
    for (const ButtonKind &b : kButtons)
        if (pressed && box.standardButton(pressed) == b.standard)
            return b.result;
    return kAnswerNone;
}

} // namespace varnel
