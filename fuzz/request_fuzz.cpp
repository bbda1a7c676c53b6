// Raw bytes as a client could send them, through the HTTP parser with the server's limits and
// into the method router over a small demo store. No input may crash or leak. Every request
// counts as signed in as the demo dealer, so that the handlers behind the token check are
// reached too.

#include "appserver.h"
#include "rawrequest.h"
#include "appserver/store/stores.h"

#include <boost/beast/core/flat_buffer.hpp>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace varnel;
namespace http = boost::beast::http;

namespace {

appserver::MethodRouter &router() {
    static auto *instance = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("varnel-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "demo.db").string();
        std::filesystem::remove(path);
        store::createDemoDatabase(path, 300, 1);
        static auto stores = store::openStores(path);
        static appserver::SignInGuard guard(stores->signIns);
        const store::Caller dealer =
            *stores->accounts.caller(stores->accounts.openSession(
                stores->accounts.workstationAccount("DEMO-BAYI").value().session.FSirano));
        auto *r = new appserver::MethodRouter(
            [dealer](std::string_view) { return std::optional<store::Caller>(dealer); });
        appserver::registerServerMethods(*r, *stores, guard);
        return r;
    }();
    return *instance;
}

} // namespace

// The demo store is made before the first input, outside the time one input may take.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    router();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    appserver::MethodRouter &methods = router();
    const auto parsed = fuzz::parseRequest(data, size);
    if (!parsed)
        return 0;
    const appserver::HttpResponse response = methods.handle(*parsed, "127.0.0.1");
    if (response.body().empty())
        std::abort(); // every answer carries a result or an error
    return 0;
}
