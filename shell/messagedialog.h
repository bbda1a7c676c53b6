#pragma once

#include <QFlags>
#include <QString>

class QWidget;

namespace varnel {

// Kinds of the message dialog: the caption and icon follow the kind.
enum class MessageKind { Warning = 0, Error = 1, Information = 2, Question = 3 };

enum class MessageButton {
    Yes = 0x1,
    No = 0x2,
    Ok = 0x4,
    Cancel = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

// The button that has the focus when the dialog opens, by its place in this list.
enum class MessageFocus { Yes = 0, No, Ok, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

// Codes of the button pressed.
enum MessageAnswer {
    kAnswerNone = 0, kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3, kAnswerRetry = 4,
    kAnswerIgnore = 5, kAnswerYes = 6, kAnswerNo = 7, kAnswerHelp = 9, kAnswerAll = 12,
    kAnswerNoToAll = 13, kAnswerYesToAll = 14,
};

// Shows the Turkish message dialog modally, centred on `owner` (the active window when null),
// and returns the code of the button pressed. A kind outside 0 to 3 keeps the default caption.
int showMessage(const QString &text, MessageKind kind, MessageButtons buttons, MessageFocus focus,
                QWidget *owner = nullptr);

// The common text for a server that cannot be reached.
inline const QString kCannotConnect = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

} // namespace varnel
