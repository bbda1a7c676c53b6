/*
 * Asks the echo page for the address over and over until it answers with status 200 or `cancelled`
 * is set. The trimmed answer body is returned as text.
 */
#include "externalip.h"

#include "server/errors.h"
#include "server/httpget.h"

#include <chrono>
#include <thread>

namespace varnel {

QString externalIp(const QString &echoPage, const std::atomic<bool> &cancelled) {
    using namespace std::chrono_literals;
    const std::string address = echoPage.toStdString();
    while (!cancelled) {
        try {
            // A connection failure and an answer other than 200 both fall through to the pause and
            // another try.
            const HttpGetResult answer = httpGet(address, 15000ms, 1500ms, 4096);
            if (answer.status == 200)
                return QString::fromUtf8(answer.body).trimmed();
        } catch (const ConnectionError &) {
        }
        // The one-second pause is cut into 20 sleeps of 50 ms, so that setting the flag ends the
        // wait within about 50 ms.
        for (int slice = 0; slice < 20 && !cancelled; ++slice)
            std::this_thread::sleep_for(50ms);
    }
    return QString();
}

} // namespace varnel
