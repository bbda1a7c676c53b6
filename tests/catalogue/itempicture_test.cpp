// The server picture: shown only when every announced byte arrived and decodes as JPEG.

#include "catalogue/itempicture.h"
#include "catalogue/stockdetaildialog.h"
#include "server/connection.h"
#include "server/wirecodec.h"
#include "support/demostore.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "support/messagebox_answerer.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include <optional>

using namespace varnel;

namespace {

// Encodes a 40×30 solid image as JPEG bytes in memory. Its exact byte count is the announced size
// that should be accepted, and a 40×30 pixmap shows that this picture was the one displayed.
std::string jpeg() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

// The picture of `stockNumber` read into `dialog`: whether one was shown, nothing when no
// answer came within 15 s.
std::optional<bool> loadPicture(const ServerCalls &calls, int stockNumber,
                                StockDetailDialog &dialog) {
    // shown stays empty until loadServerPicture reports through its callback. qWaitFor keeps the
    // event loop running for up to 15000 ms while it waits.
    std::optional<bool> shown;
    loadServerPicture(calls, stockNumber, dialog, [&shown](bool done) { shown = done; });
    if (!QTest::qWaitFor([&shown] { return shown.has_value(); }, 15000))
        return std::nullopt;
    return shown;
}

} // namespace

class ItemPictureTest : public QObject {
    Q_OBJECT
private slots:
    void demoPictures() {
        test::DemoStore db(300);
        const auto server = test::startTestServer(db.path());
        ServerConnection signIn;
        test::pointAt(signIn, *server);
        const TSonucBilgisi session = test::signInAs(signIn, "BAYI");
        test::PageSurroundings client(test::loopbackContext(server->port(), server->webPort()),
                                      session, signIn.token());
        StockDetailDialog withPicture(client.app);
        // A demo part with a picture, and one without (boy is 0).
        QCOMPARE(loadPicture(client.calls, 1, withPicture), std::optional<bool>(true));
        // 350×254 is the size the dialog keeps when no picture was shown, as the part without a
        // picture shows below.
        QVERIFY(withPicture.picture->pixmap().size() != QSize(350, 254));
        StockDetailDialog without(client.app);
        QCOMPARE(loadPicture(client.calls, 2, without), std::optional<bool>(false));
        QCOMPARE(without.picture->pixmap().size(), QSize(350, 254));
        // The loads are expected to leave the page's own connection unconnected.
        QVERIFY(!client.connection.connected());
    }

    // The announced count is tried against the real length. If the JPEG were 600 bytes, announcing
    // 601 leaves the stream one byte short, 599 leaves it one byte over, and only 600 is shown.
    void announcedCountMustMatch_data() {
        QTest::addColumn<int>("announced");
        QTest::addColumn<bool>("shown");
        const int size = int(jpeg().size());
        QTest::newRow("exact") << size << true;
        QTest::newRow("one byte short") << size + 1 << false;
        QTest::newRow("one byte over") << size - 1 << false;
        QTest::newRow("zero") << 0 << false;
    }
    void announcedCountMustMatch() {
        QFETCH(int, announced);
        QFETCH(bool, shown);
        // The answer is built as {"result":[count, stream]}, with the count placed before the
        // encoded bytes.
        std::string answer = "{\"result\":[" + std::to_string(announced) + ",";
        wire::appendStream(answer, jpeg());
        answer += "]}";
        // The scripted server gives the same body to every request, whatever it asks.
        test::ScriptedServer server([&](const std::string &) { return test::ScriptedServer::http(answer); });
        test::PageSurroundings client(test::loopbackContext(server.port(), server.port()), {}, "");
        StockDetailDialog dialog(client.app);
        QCOMPARE(loadPicture(client.calls, 7, dialog), std::optional<bool>(shown));
        QCOMPARE(dialog.picture->pixmap().size() == QSize(40, 30), shown);
    }

    // A 500 answer carrying an error text must show nothing and must say "ServerError: " followed
    // by the server's text.
    void anErrorIsShownWithItsKind() {
        test::ScriptedServer server([](const std::string &) {
            return test::ScriptedServer::http(R"({"error":"resim okunamadı"})", 500);
        });
        test::PageSurroundings client(test::loopbackContext(server.port(), server.port()), {}, "");
        test::MessageBoxAnswerer answerer;
        StockDetailDialog dialog(client.app);
        QCOMPARE(loadPicture(client.calls, 7, dialog), std::optional<bool>(false));
        QCOMPARE(answerer.texts(), QStringList{"ServerError: resim okunamadı"});
    }
};

QTEST_MAIN(ItemPictureTest)
#include "itempicture_test.moc"
