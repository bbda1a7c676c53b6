// The message dialog: caption by kind, Turkish button captions, the focused button and the
// code of the button pressed; Qt's own dialogs in Turkish.

#include "shell/messagedialog.h"
#include "shell/translations.h"
#include "support/messagebox_answerer.h"

#include <QtTest>

using namespace varnel;

class MessageDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The dialogs Qt itself draws (the file dialog of "Excel Kaydet") speak Turkish too.
    void qtsOwnDialogsSpeakTurkish() {
        // loadQtTurkish must succeed first. QCoreApplication::translate hands back the source text
        // when no catalog covers it, so a non-empty result that differs from the English shows
        // that a Turkish catalog for the QFileDialog context is installed.
        QVERIFY(loadQtTurkish(*qApp));
        for (const char *english : {"Look in:", "Files of type:"}) {
            const QString shown = QCoreApplication::translate("QFileDialog", english);
            QVERIFY2(!shown.isEmpty() && shown != QLatin1String(english), english);
        }
    }

    // Each row holds the MessageKind as an int, the button flags, the focus, the caption the
    // answerer presses, the expected window caption, the button captions, the focused caption, and
    // the code showMessage must return.
    void kinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("press"); // empty: Enter on the focused button
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("result");

        // The flags are combined and stored as an int so they fit the int column. kinds() casts
        // them back with MessageButtons(buttons).
        const int yesNo = int(MessageButton::Yes | MessageButton::No);
        QTest::newRow("warning") << 0 << int(MessageButton::Ok) << int(MessageFocus::Ok) << "" << "Uyarı"
                                 << QStringList{"Tamam"} << "Tamam" << int(kAnswerOk);
        QTest::newRow("error") << 1 << int(MessageButton::Ok) << int(MessageFocus::Ok) << "" << "Hata"
                               << QStringList{"Tamam"} << "Tamam" << int(kAnswerOk);
        QTest::newRow("information") << 2 << int(MessageButton::Ok) << int(MessageFocus::Ok) << ""
                                     << "Bilgi" << QStringList{"Tamam"} << "Tamam" << int(kAnswerOk);
        QTest::newRow("question, Yes focused")
            << 3 << yesNo << int(MessageFocus::Yes) << "" << "Soru" << QStringList{"Evet", "Hayır"}
            << "Evet" << int(kAnswerYes);
        QTest::newRow("question, No focused and default")
            << 3 << yesNo << int(MessageFocus::No) << "" << "Soru" << QStringList{"Evet", "Hayır"}
            << "Hayır" << int(kAnswerNo);
        // Focus stays on Evet, but the answerer clicks Hayır. The result is therefore kAnswerNo,
        // while the focused caption is still Evet.
        QTest::newRow("question, No pressed") << 3 << yesNo << int(MessageFocus::Yes) << "Hayır"
                                              << "Soru" << QStringList{"Evet", "Hayır"}
                                              << "Evet" << int(kAnswerNo);
        // Retry shows as Tekrar and has the focus. Pressing Atla returns kAnswerIgnore, so Ignore
        // is Atla. Vazgeç and İptal are the captions for Cancel and Abort.
        QTest::newRow("other buttons")
            << 0 << int(MessageButton::Cancel | MessageButton::Retry | MessageButton::Ignore | MessageButton::Abort)
            << int(MessageFocus::Retry) << "Atla" << "Uyarı"
            << QStringList{"Vazgeç", "İptal", "Tekrar", "Atla"} << "Tekrar" << int(kAnswerIgnore);
    }

    void kinds() {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(int, focus);
        QFETCH(QString, press);
        QFETCH(QString, caption);
        QFETCH(QStringList, captions);
        QFETCH(QString, focused);
        QFETCH(int, result);

        // The answerer exists before showMessage opens its modal box, so it catches that box. When
        // no answer is queued, it presses Enter on the focused button.
        test::MessageBoxAnswerer answerer;
        if (!press.isEmpty())
            answerer.answerWith({press});
        const int answer = showMessage(QStringLiteral("Devam edilsin mi?"), MessageKind(kind),
                                       MessageButtons(buttons), MessageFocus(focus));
        QCOMPARE(answer, result);
        // Each call must show exactly one box, so first() below is the one raised by this row.
        QCOMPARE(answerer.seen().size(), 1);
        const test::SeenMessage &seen = answerer.seen().first();
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.text, QStringLiteral("Devam edilsin mi?"));
        // Both lists are sorted before they are compared, which checks which captions appear but
        // not the order the buttons are laid out in.
        QStringList sortedSeen = seen.buttons, sortedExpected = captions;
        sortedSeen.sort();
        sortedExpected.sort();
        QCOMPARE(sortedSeen, sortedExpected);
        QCOMPARE(seen.focused, focused);
    }
};

QTEST_MAIN(MessageDialogTest)
#include "messagedialog_test.moc"
