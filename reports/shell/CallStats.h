#pragma once

#include <QString>

#include <optional>

namespace Reports {

// The figures of the statistics main window, read on the open shared
// connection (DbConnection).
namespace CallStats {

// How many call records tblphonedata holds, the calls available for
// reporting; nothing, with a clear text in *error, when the query fails.
std::optional<qint64> countCallRecords(QString* error);

} // namespace CallStats

} // namespace Reports
