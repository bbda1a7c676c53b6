// The client's connection over TLS to a front whose certificates are made here: a good one, an
// expired one, one for another host, one from an authority the client does not know.

#include "server/connection.h"
#include "server/errors.h"
#include "server/servermethods1client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include "support/certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

using varnel::test::Certificate;
using varnel::test::Key;
using varnel::test::makeCertificate;
using varnel::test::newKey;
using varnel::test::pem;

// A TLS front on loopback with one certificate: each connection gets one answer to EchoString.
class TlsFront {
public:
    // The certificate and key come from PEM text in memory; binding to port 0 lets the system pick
    // a free loopback port, which port() reads back, and the serving thread starts only after the
    // acceptor is listening.
    TlsFront(const std::string &certificatePem, const std::string &keyPem) {
        m_context.use_certificate_chain(net::buffer(certificatePem));
        m_context.use_private_key(net::buffer(keyPem), ssl::context::pem);
        m_acceptor.open(tcp::v4());
        m_acceptor.bind({net::ip::address_v4::loopback(), 0});
        m_acceptor.listen();
        m_thread = std::thread([this] { serve(); });
    }
    // accept blocks, so after m_stop is set a throwaway connection wakes it; serve then sees
    // m_stop and returns, and join can finish.
    ~TlsFront() {
        m_stop = true;
        beast::error_code ignored;
        // The waking socket uses its own io_context, and any connect error is ignored.
        tcp::socket wake(m_wake);
        wake.connect({net::ip::address_v4::loopback(), port()}, ignored);
        m_thread.join();
    }
    unsigned short port() const { return m_acceptor.local_endpoint().port(); }
    int answered() const { return m_answered; }

private:
    // Connections are served one at a time, each with exactly one request and one answer.
    void serve() {
        while (!m_stop) {
            tcp::socket socket(m_ioc);
            beast::error_code ec;
            m_acceptor.accept(socket, ec);
            // After a failed accept or a stop request, the loop checks m_stop again.
            if (ec || m_stop)
                continue;
            beast::ssl_stream<tcp::socket> stream(std::move(socket), m_context);
            // A failed handshake leaves m_answered unchanged, which is how the tests tell that
            // nothing was sent.
            stream.handshake(ssl::stream_base::server, ec);
            if (ec)
                continue; // the client refused the certificate
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            http::read(stream, buffer, request, ec);
            if (ec)
                continue;
            // 11 means HTTP/1.1; the body is a fixed result holding one string, and
            // prepare_payload sets the Content-Length for it.
            http::response<http::string_body> response{http::status::ok, 11};
            response.set(http::field::content_type, "application/json");
            response.body() = R"({"result":["yankı"]})";
            response.keep_alive(false);
            response.prepare_payload();
            http::write(stream, response, ec);
            // Only a complete write counts as an answer.
            if (!ec)
                ++m_answered;
            stream.shutdown(ec);
        }
    }

    net::io_context m_ioc;
    net::io_context m_wake;
    ssl::context m_context{ssl::context::tls_server};
    tcp::acceptor m_acceptor{m_ioc};
    // Atomic because the test thread writes it and the serving thread reads it.
    std::atomic<bool> m_stop{false};
    // Atomic because the serving thread increments it while the test thread reads it.
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

class Tls : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name so concurrent runs do not collide;
    // the authority signs itself, is valid from an hour ago for a day, and is written as PEM to
    // the file the client is given as CAFile.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("varnel-tls-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_authorityKey = newKey();
        m_authority = makeCertificate(m_authorityKey.get(), "Varnel Test CA", -3600, 86400,
                                      nullptr, nullptr);
        m_caFile = (m_folder / "ca.pem").string();
        std::ofstream(m_caFile) << pem(m_authority.get());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // A front whose certificate names `host` and is valid from `from` to `to` seconds from
    // now, signed by the test authority, or by one the client does not know.
    std::unique_ptr<TlsFront> front(const std::string &host, long from, long to,
                                    bool knownAuthority = true) {
        Key key = newKey();
        Key otherKey = newKey();
        Certificate other = makeCertificate(otherKey.get(), "Unknown CA", -3600, 86400, nullptr, nullptr);
        // The leaf certificate is signed either by the test authority or by an authority that is
        // never written to a file the client reads.
        Certificate cert = knownAuthority
                               ? makeCertificate(key.get(), host, from, to, m_authority.get(), m_authorityKey.get())
                               : makeCertificate(key.get(), host, from, to, other.get(), otherKey.get());
        return std::make_unique<TlsFront>(pem(cert.get()), pem(key.get()));
    }

    // HostName localhost matches the name in good certificates; the 5-second limits bound how long
    // a refused handshake can take.
    std::unique_ptr<varnel::ServerConnection> client(unsigned short port, std::string caFile) {
        auto c = std::make_unique<varnel::ServerConnection>();
        c->setParam("CommunicationProtocol", "https");
        c->setParam("HostName", "localhost");
        c->setParam("Port", std::to_string(port));
        c->setParam("CAFile", std::move(caFile));
        c->setConnectTimeout(std::chrono::milliseconds(5000));
        c->setCallTimeout(std::chrono::milliseconds(5000));
        return c;
    }

    std::filesystem::path m_folder;
    // Empty but carrying its deleter, so the fixture exists before SetUp creates the key.
    Key m_authorityKey{nullptr, &EVP_PKEY_free};
    Certificate m_authority{nullptr, &X509_free};
    std::string m_caFile;
};

TEST_F(Tls, AGoodCertificateCarriesTheCall) {
    const auto server = front("localhost", -60, 86400);
    auto connection = client(server->port(), m_caFile);
    EXPECT_EQ(varnel::TServerMethods1Client(*connection).EchoString("x"), "yankı");
    // Exactly one connection got an answer.
    EXPECT_EQ(server->answered(), 1);
}

TEST_F(Tls, ACertificateTheClientCannotTrustIsRefusedBeforeAnythingIsSent) {
    // from and to are seconds relative to now; the last case leaves CAFile empty, so a certificate
    // signed by the test authority should find no issuer the client trusts.
    const struct {
        const char *name;
        std::string host;
        long from, to;
        bool knownAuthority;
        bool withCaFile;
    } cases[] = {
        {"expired", "localhost", -7200, -3600, true, true},
        {"not yet valid", "localhost", 3600, 7200, true, true},
        {"another host", "sunucu.example", -60, 86400, true, true},
        {"unknown authority", "localhost", -60, 86400, false, true},
        {"private authority not configured", "localhost", -60, 86400, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = front(c.host, c.from, c.to, c.knownAuthority);
        auto connection = client(server->port(), c.withCaFile ? m_caFile : std::string());
        // open must fail, leave the connection closed, and a later call must fail the same way,
        // with the server counting no answer.
        EXPECT_THROW(connection->open(), varnel::ConnectionError);
        EXPECT_FALSE(connection->connected());
        EXPECT_THROW(varnel::TServerMethods1Client(*connection).EchoString("x"),
                     varnel::ConnectionError);
        EXPECT_EQ(server->answered(), 0);
    }
}

TEST_F(Tls, AMissingCaFileOrAnUnknownProtocolIsTold) {
    const auto server = front("localhost", -60, 86400);
    auto missing = client(server->port(), (m_folder / "none.pem").string());
    try {
        missing->open();
        FAIL() << "opened without its CA file";
    } catch (const varnel::ConnectionError &e) {
        // The error text must name the CA file, so a missing file is told apart from a refused
        // certificate.
        EXPECT_NE(std::string(e.what()).find("CA file"), std::string::npos) << e.what();
    }
    auto odd = client(server->port(), m_caFile);
    // An unknown protocol name is refused when the connection is opened.
    odd->setParam("CommunicationProtocol", "gopher");
    EXPECT_THROW(odd->open(), varnel::ConnectionError);
    EXPECT_EQ(server->answered(), 0);
}

} // namespace
