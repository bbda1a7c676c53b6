#pragma once

// Wire forms of the values that are not plain JSON scalars: tables and data packets, byte
// streams, and dates. Every decoder checks the shape fully and throws ProtocolError before
// handing anything back, so a caller never sees half a table.

#include "datatable.h"

#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace varnel::wire {

// Dates travel as day counts from 1899-12-30 (the fraction is the time of day); table cells of
// type date/datetime travel as ISO-8601 text without a zone.
double dayCountFromIso(std::string_view text); // "2026-12-11" or "2026-12-11T14:30:00[.mmm]"
std::string isoDate(double dayCount);          // "2026-12-11"
std::string isoDateTime(double dayCount);      // "2026-12-11T14:30:00" (milliseconds when set)

// Table / data packet: {"columns":[[name,type],…],"rows":N,"data":[[column values],…]}.
void appendTable(std::string &out, const DataTable &table);
std::string encodeTable(const DataTable &table);
DataTable decodeTable(const boost::json::value &value);

// Stream: {"stream":"<base64>"}.
std::string base64Encode(std::string_view bytes);
std::string base64Decode(std::string_view text); // throws ProtocolError on bad text
void appendStream(std::string &out, std::string_view bytes);
std::string decodeStream(const boost::json::value &value);

} // namespace varnel::wire
