#pragma once

#include "loaders/processor/ParsedCall.h"
#include "loaders/processor/LineParser.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Processor {

// A fixed-column layout of raw lines that the user described (a
// tblphonemapping row): for each of the 15 call fields a start column, the
// position of its first character counted from 1, and a finish column, the
// position just past its last.
class CustomLayout {
public:
    struct Range {
        int start = 1;
        int finish = 1;
    };
    static constexpr int FieldCount = 15;

    // The layout from its columns (DateST, DateFN, ... AccountFN), each read
    // as text by column(name). Nothing, with *error naming the column, when
    // a start or finish is empty, not a whole number, a start below 1 or a
    // finish before its start.
    static std::optional<CustomLayout> fromColumns(const std::function<QString(const QString&)>& column,
                                                   QString* error);

    // The call fields cut from a line: every "#" and "?" removed first, then
    // each field the characters of its range (fewer or none past the line's
    // end); a flag is set only by the cut "1".
    ParsedCall cut(const QString& line) const;

private:
    std::array<Range, FieldCount> m_ranges;
};

// The custom model's parser holding a layout already; the one the processor
// makes reads its site's layout from tblphonemapping when the site begins.
std::unique_ptr<LineParser> makeCustomLayoutParser(const CustomLayout& layout);

} // namespace Processor
