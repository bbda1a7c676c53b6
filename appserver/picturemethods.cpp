#include "servermethods.h"

namespace varnel::appserver {

void registerPictureMethods(MethodRouter &router, store::Stores &stores) {
    // A part without a picture answers length 0 and an empty stream, which the client skips.
    router.on<"ResimVer5">([&stores](const Caller &, std::int32_t stokno, std::int64_t &boy) {
        auto picture = stores.catalogue.picture(stokno);
        StreamBytes stream{picture ? std::move(picture->bytes) : std::string()};
        boy = static_cast<std::int64_t>(stream.bytes.size());
        return stream;
    });
}

} // namespace varnel::appserver
