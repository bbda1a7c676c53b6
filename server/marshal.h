/*
 * Turns transfer objects into JSON trees and back by walking the compile-time list each type
 * returns from fields(), whose entries pair a wire name with a member pointer. Writing numbers
 * every object depth-first with one counter per call, so nested objects take the ids after their
 * parent's, and it never emits "ref". Reading keeps one context per call that records each
 * finished object by id and counts nesting, so a later "ref" can stand for an object read earlier
 * in the same value.
 */
#pragma once

// JSON marshalling of transfer objects:
//   {"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"…",…}}
// Every field is written, in declaration order. When reading, every field must be present with
// its type; an object already read in the same value may stand as {"type":…,"ref":<id>}.
// Anything that does not fit throws ProtocolError and no object is handed back.

#include "errors.h"
#include "transferobjects.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace varnel::marshal {

namespace detail {

// Detects a std::vector field and exposes its element type; both directions treat such a field as
// a list of nested transfer objects.
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {
    using Item = T;
};

template <class T> boost::json::value toJson(const T &object, std::int64_t &nextId);

// Vectors become arrays of nested objects that draw ids from the same counter, strings become JSON
// strings, and any other field type goes straight into a boost::json::value, which suits the bool,
// integer and double fields the reader accepts.
template <class F> boost::json::value fieldToJson(const F &value, std::int64_t &nextId) {
    if constexpr (IsVector<F>::value) {
        boost::json::array items;
        items.reserve(value.size());
        for (const auto &item : value)
            items.push_back(toJson(item, nextId));
        return items;
    } else if constexpr (std::is_same_v<F, std::string>) {
        return boost::json::string(value);
    } else {
        return boost::json::value(value);
    }
}

// The id is taken before the fields are written, so ids follow pre-order: an object holding a
// vector of two items gets id 1 and its items get 2 and 3.
template <class T> boost::json::value toJson(const T &object, std::int64_t &nextId) {
    boost::json::object out;
    out["type"] = T::kType;
    out["id"] = nextId++;
    boost::json::object fields;
    std::apply(
        [&](const auto &...field) {
            ((fields[field.name] = fieldToJson(object.*(field.member), nextId)), ...);
        },
        T::fields());
    out["fields"] = std::move(fields);
    return out;
}

// Objects already read in this value, by id, for "ref".
struct ReadContext {
    // Entries are added only after all of an object's fields are read, so a "ref" can name an
    // earlier sibling but never an object that encloses it; a repeated id replaces the older
    // entry.
    std::map<std::int64_t, const boost::json::object *> done;
    int depth = 0;
};

// Every read error goes through here, prefixed with the expected class, as in "TYPE: field NAME
// must be text".
[[noreturn]] inline void fail(std::string_view type, std::string_view what) {
    throw ProtocolError(std::string(type) + ": " + std::string(what));
}

template <class T> T fromJson(const boost::json::value &value, ReadContext &context);

template <class F>
void fieldFromJson(F &target, const boost::json::value &v, std::string_view owner,
                   std::string_view name, ReadContext &context) {
    auto mismatch = [&](const char *expected) {
        fail(owner, "field " + std::string(name) + " must be " + expected);
    };
    // A null vector reads as empty; items are collected in a local and moved in at the end, so a
    // failing item leaves `target` as it was.
    if constexpr (IsVector<F>::value) {
        if (v.is_null()) {
            target.clear();
            return;
        }
        if (!v.is_array())
            mismatch("an array");
        F items;
        items.reserve(v.get_array().size());
        for (const auto &item : v.get_array())
            items.push_back(fromJson<typename IsVector<F>::Item>(item, context));
        target = std::move(items);
    } else if constexpr (std::is_same_v<F, std::string>) {
        if (!v.is_string())
            mismatch("text");
        target.assign(v.get_string().data(), v.get_string().size());
    } else if constexpr (std::is_same_v<F, bool>) {
        if (!v.is_bool())
            mismatch("true or false");
        target = v.get_bool();
    } else if constexpr (std::is_same_v<F, std::int32_t>) {
        // Only an integer within 32 bits is accepted: 3.0 or 3e0 parse as doubles and are refused,
        // and so is 2147483648.
        if (v.is_int64() && v.get_int64() >= std::numeric_limits<std::int32_t>::min() &&
            v.get_int64() <= std::numeric_limits<std::int32_t>::max())
            target = static_cast<std::int32_t>(v.get_int64());
        else
            mismatch("a 32-bit integer");
    } else if constexpr (std::is_same_v<F, double>) {
        // Integers are widened to double, so 5 and 5.0 both read as 5.0.
        if (v.is_double())
            target = v.get_double();
        else if (v.is_int64())
            target = static_cast<double>(v.get_int64());
        else if (v.is_uint64())
            target = static_cast<double>(v.get_uint64());
        else
            mismatch("a number");
    } else {
        // Any other member type stops compilation, so each field type needs a branch above.
        static_assert(sizeof(F) == 0, "field type without a wire form");
    }
}

template <class T> T fromJson(const boost::json::value &value, ReadContext &context) {
    const std::string_view type = T::kType;
    const boost::json::object *object = value.if_object();
    if (!object)
        fail(type, "expected a marshalled object");
    const boost::json::value *typeName = object->if_contains("type");
    if (!typeName || !typeName->is_string())
        fail(type, "the object has no \"type\"");
    if (typeName->get_string() != type)
        fail(type, "unexpected class \"" + std::string(typeName->get_string()) + "\"");
    // A reference re-reads the recorded object from a copy, so the caller gets a separate T built
    // from the same fields.
    if (const boost::json::value *ref = object->if_contains("ref")) {
        if (!ref->is_int64())
            fail(type, "\"ref\" must be an object id");
        const auto found = context.done.find(ref->get_int64());
        if (found == context.done.end())
            fail(type, "\"ref\" " + std::to_string(ref->get_int64()) +
                           " names no object read before it");
        return fromJson<T>(boost::json::value(*found->second), context);
    }
    // Up to 16 nested objects are allowed and the 17th fails; a throw leaves the counter raised,
    // but the context is then discarded with the failed read.
    if (++context.depth > 16)
        fail(type, "objects nested too deeply");
    const boost::json::value *id = object->if_contains("id");
    const boost::json::value *fields = object->if_contains("fields");
    if (!id || !id->is_int64())
        fail(type, "the object has no numeric \"id\"");
    if (!fields || !fields->is_object())
        fail(type, "the object has no \"fields\"");
    // Fields are looked up by name in declaration order; members of "fields" that T does not
    // declare are ignored.
    T result;
    std::apply(
        [&](const auto &...field) {
            auto one = [&](const auto &f) {
                const boost::json::value *v = fields->get_object().if_contains(f.name);
                if (!v)
                    fail(type, "missing field " + std::string(f.name));
                fieldFromJson(result.*(f.member), *v, type, f.name, context);
            };
            (one(field), ...);
        },
        T::fields());
    --context.depth;
    // Recorded only now, after every field, which is what keeps a "ref" from naming an enclosing
    // object.
    context.done[id->get_int64()] = object;
    return result;
}

} // namespace detail

// Ids restart at 1 for each top-level value.
template <class T> boost::json::value toJson(const T &object) {
    std::int64_t nextId = 1;
    return detail::toJson(object, nextId);
}

// A fresh context per call, so a "ref" resolves only within this one value.
template <class T> T fromJson(const boost::json::value &value) {
    detail::ReadContext context;
    return detail::fromJson<T>(value, context);
}

} // namespace varnel::marshal
