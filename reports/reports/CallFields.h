#pragma once

#include <QString>

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

namespace Reports {

// The values of one call row that the report reads. A NULL is nothing; a
// column the statement does not select (the count-by-number summary) is
// the empty text.
struct CallFields {
    std::optional<QString> ID, Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Forward,
        Trunk, Account, Site, Speedcall;

    // Internal as the number and cost columns read it: a call is internal
    // when its flag reads as a number other than 0.
    bool internalCall() const;
};

// One field of a call.
using CallField = std::optional<QString> CallFields::*;

// A field and the tblphonedata column it is read from.
struct CallFieldColumn {
    CallField field;
    const char* column;
};

// Every field a report reads and its column, each once. The reads select
// the columns, find them in a result by name and fill the fields by this
// table, never by a field's place in CallFields or a column's in a result.
// Adding a field: a member of CallFields and its row here (the compiler
// checks that every member has one).
inline constexpr CallFieldColumn CallFieldColumns[] = {
    {&CallFields::ID, "ID"},
    {&CallFields::Date, "Date"},
    {&CallFields::Time, "Time"},
    {&CallFields::Duration, "Duration"},
    {&CallFields::Extension, "Extension"},
    {&CallFields::NumRings, "NumRings"},
    {&CallFields::OrigNum, "OrigNum"},
    {&CallFields::DestNum, "DestNum"},
    {&CallFields::Internal, "Internal"},
    {&CallFields::Forward, "Forward"},
    {&CallFields::Trunk, "Trunk"},
    {&CallFields::Account, "Account"},
    {&CallFields::Site, "Site"},
    {&CallFields::Speedcall, "Speedcall"},
};

// The rows a read goes by: CallFieldColumns, or its rows in another order.
using CallFieldTable = std::span<const CallFieldColumn>;

namespace CallFieldCheck {
constexpr bool eachMemberOnce()
{
    constexpr std::size_t rows = std::size(CallFieldColumns);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = i + 1; j < rows; ++j) {
            if (CallFieldColumns[i].field == CallFieldColumns[j].field)
                return false;
        }
    }
    return rows * sizeof(std::optional<QString>) == sizeof(CallFields);
}
static_assert(eachMemberOnce(), "CallFieldColumns has a row for each member of CallFields, and one only");
} // namespace CallFieldCheck

} // namespace Reports
