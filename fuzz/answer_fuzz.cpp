// Answers as the server could send them: the first byte picks a method (and so the kinds the
// client expects), the rest is the answer body. Only the decoder's own errors may come out.
// A table answer is also read by both table decoders, which must agree.

#include "methodcall.h"
#include "tableanswer.h"
#include "transferobjects.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace varnel;

namespace {

template <class... T> void decode(std::string_view method, const std::string &body) {
    const MethodSpec *spec = methods::find(method);
    const boost::json::array results = call::readAnswer(*spec, {200, body});
    std::size_t slot = 0;
    (call::read<T>(results[slot++]), ...);
}

// What the decoder straight from the text accepts, the tree decoder accepts too, with the same
// cells bit for bit.
void compareTableDecoders(const std::string &body) {
    std::string text = body;
    std::optional<DataTable> straight;
    try {
        straight = wire::decodeTableAnswer(text);
    } catch (const ProtocolError &) {
        return;
    }
    std::optional<DataTable> tree;
    try {
        const MethodSpec &spec = *methods::find("StokAraGetir");
        tree = call::read<DataTable>(call::readAnswer(spec, {200, body}).at(0));
    } catch (...) {
    }
    if (!tree || !(*tree == *straight))
        __builtin_trap();
    for (std::size_t c = 0; c < tree->columnCount(); ++c)
        for (std::size_t r = 0; r < tree->rowCount(); ++r)
            if (tree->column(c).holdsReals() &&
                std::bit_cast<std::uint64_t>(tree->column(c).reals[r]) !=
                    std::bit_cast<std::uint64_t>(straight->column(c).reals[r]))
                __builtin_trap();
}

DataTable decodeTable(const std::string &body) {
    compareTableDecoders(body);
    return call::readTableAnswer(*methods::find("StokAraGetir"), {200, body});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        switch (data[0] % 7) {
        case 0: decodeTable(body); break;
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
