// Raw bytes as a browser or a stranger could send them to the web port, through the HTTP
// parser with the server's limits, into the web site's routes over a small demo store, and the
// answer shaped as the front sends it. No input may crash or leak, and every answer keeps the
// rules of the web port.

#include "appserver/store/stores.h"
#include "httpsession.h"
#include "rawrequest.h"
#include "website.h"

#include <boost/beast/core/flat_buffer.hpp>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace varnel;
namespace http = boost::beast::http;

namespace {

store::CatalogueStore &demoCatalogue() {
    static store::Stores *instance = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("varnel-web-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "demo.db").string();
        std::filesystem::remove(path);
        store::createDemoDatabase(path, 6, 1);
        return store::openStores(path).release();
    }();
    return instance->catalogue;
}

void check(bool rule) {
    if (!rule)
        std::abort();
}

} // namespace

// The demo store is made before the first input, outside the time one input may take.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    demoCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    store::CatalogueStore &catalogue = demoCatalogue();
    const auto parsed = fuzz::parseRequest(data, size);
    if (!parsed)
        return 0;
    const appserver::HttpRequest &request = *parsed;

    appserver::HttpResponse response = appserver::handleWebRequest(
        request, "192.0.2.7", catalogue, [] { return appserver::Readiness::Ready; });
    const unsigned status = response.result_int();
    check(status == 200 || status == 404 || status == 405);
    check(status != 405 || response[http::field::allow] == "GET, HEAD");
    // The routes answered without the store are ones that never read it: the caller's address
    // and the liveness answer. The metrics page has no readers here, so it is no page at all.
    check(!appserver::webAnswersInline(request) || status != 200 ||
          response.body() == "192.0.2.7" || response.body() == "live\n");

    const std::size_t bodyBytes = response.body().size();
    appserver::shapeAnswer(response, request.method(), request.version(), request.keep_alive(),
                           "GET, HEAD");
    check(response.version() == request.version());
    check(response[http::field::content_length] == std::to_string(bodyBytes));
    check(request.method() == http::verb::head ? response.body().empty()
                                               : response.body().size() == bodyBytes);
    check(!response.keep_alive() || request.keep_alive());
    return 0;
}
