/*
 * Maps each ValueKind to a readable name; a value outside the listed enumerators falls through the
 * switch to "?".
 */
#include "methodtable.h"

namespace varnel {

std::string_view valueKindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::String: return "string";
    case ValueKind::Integer: return "Integer";
    case ValueKind::Int64: return "Int64";
    case ValueKind::Double: return "Double";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Object: return "object";
    case ValueKind::Callback: return "callback";
    case ValueKind::Table: return "table";
    case ValueKind::DataPacket: return "data packet";
    case ValueKind::Stream: return "stream";
    case ValueKind::JsonArray: return "JSON array";
    }
    // Reached only for an integer cast to ValueKind that matches no case.
    return "?";
}

} // namespace varnel
