#include "appserver/store/store.h"
#include "servermethods.h"

namespace varnel::appserver {

void registerPictureMethods(MethodRouter &router, store::Store &store) {
    // A part without a picture answers length 0 and an empty stream, which the client skips.
    router.add("ResimVer5", [&store](const MethodParams &p, MethodReply &reply) {
        const auto picture = store.picture(p.integer(0));
        const std::string_view bytes = picture ? std::string_view(picture->bytes) : "";
        reply.integer(static_cast<std::int64_t>(bytes.size()));
        reply.stream(bytes);
    });
}

} // namespace varnel::appserver
