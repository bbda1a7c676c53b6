#pragma once

#include "httpserver.h"
#include "json.h"
#include "marshal.h"
#include "methodtable.h"
#include "wirecodec.h"

#include <boost/json/array.hpp>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnel::appserver {

// A request that does not fit the method's declaration; answered with 400.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parameters of one call, checked against the method table before the method runs, so a
// method reads them by position without checking kinds again.
class MethodParams {
public:
    MethodParams(const MethodSpec &spec, boost::json::array values);

    std::string text(std::size_t index) const;
    std::int32_t integer(std::size_t index) const;
    std::int64_t int64(std::size_t index) const;
    double number(std::size_t index) const;
    bool boolean(std::size_t index) const;
    bool isNull(std::size_t index) const { return m_values.at(index).is_null(); }

    // The transfer object at `index`, or nothing when null. Throws BadRequest if it does not
    // unmarshal.
    template <class T> std::optional<T> object(std::size_t index) const {
        const boost::json::value &v = m_values.at(index);
        if (v.is_null())
            return std::nullopt;
        try {
            return marshal::fromJson<T>(v);
        } catch (const std::exception &e) {
            throw BadRequest(std::string(m_spec.params[index].name) + ": " + e.what());
        }
    }

private:
    const MethodSpec &m_spec;
    boost::json::array m_values;
};

// The answer of one call: out parameters in declaration order, then the return value, each
// written in its wire form as it is added.
class MethodReply {
public:
    void text(std::string_view value) { next(), json::appendString(m_text, value); }
    void integer(std::int64_t value) { next(), m_text.append(std::to_string(value)); }
    void number(double value) { next(), json::appendDouble(m_text, value); }
    void boolean(bool value) { next(), m_text.append(value ? "true" : "false"); }
    void table(const DataTable &value) { next(), wire::appendTable(m_text, value); }
    void stream(std::string_view bytes) { next(), wire::appendStream(m_text, bytes); }
    void value(const boost::json::value &v) { next(), json::appendValue(m_text, v); }
    template <class T> void object(const std::optional<T> &value) {
        next();
        if (value)
            json::appendValue(m_text, marshal::toJson(*value));
        else
            m_text.append("null");
    }

    std::size_t valueCount() const { return m_slots; }
    const std::string &slotsText() const { return m_text; }

private:
    void next() {
        if (m_slots++)
            m_text.push_back(',');
    }

    std::string m_text;
    std::size_t m_slots = 0;
};

using MethodHandler = std::function<void(const MethodParams &, MethodReply &)>;

// Dispatches POST /datasnap/rest/TServerMethods1/<Method> by name over the whole method table.
// A method of the table without a handler answers "not supported: <Method>".
class MethodRouter {
public:
    static constexpr std::string_view kPrefix = "/datasnap/rest/TServerMethods1/";

    // Throws std::logic_error for a name outside the method table.
    void add(std::string_view name, MethodHandler handler);
    bool implemented(std::string_view name) const;

    HttpResponse handle(const HttpRequest &request) const;
    // True for the methods that never touch the store; the front answers them without queueing.
    bool runsInline(const HttpRequest &request) const;

private:
    std::map<std::string, MethodHandler, std::less<>> m_handlers;
};

} // namespace varnel::appserver
