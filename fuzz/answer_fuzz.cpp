// Answers as the server could send them: the first byte picks a method (and so the kinds the
// client expects), the rest is the answer body. Only the decoder's own errors may come out.

#include "methodcall.h"
#include "transferobjects.h"

#include <cstddef>
#include <cstdint>

using namespace varnel;

namespace {

template <class... T> void decode(std::string_view method, const std::string &body) {
    const MethodSpec *spec = methods::find(method);
    const boost::json::array results = call::readAnswer(*spec, {200, body});
    std::size_t slot = 0;
    (call::read<T>(results[slot++]), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        switch (data[0] % 7) {
        case 0: decode<DataTable>("StokAraGetir", body); break;
        case 1: decode<std::int64_t, std::string, Bytes>("BelgeIndir2", body); break;
        case 2: decode<std::optional<TSonucBilgisi>>("BuyukGetir", body); break;
        case 3: decode<std::optional<TAcilisEkranlariki>>("AcilisEkranlarVer2", body); break;
        case 4: decode<std::optional<TMobilSepetler>>("SepetMobilVer", body); break;
        case 5: decode<std::int64_t, boost::json::array>("ResimVer6", body); break;
        case 6: decode<double, double, std::int32_t>("KurlariAl", body); break;
        }
    } catch (const ProtocolError &) {
    } catch (const ServerError &) {
    }
    return 0;
}
