// Raw lines of a PBX whose fixed column layout the user described: the site's
// SwitchMapping names a tblphonemapping row, whose start and finish columns
// cut each call field out of the line.
#include "loaders/processor/CustomLayoutParser.h"

#include "loaders/processor/ParserRegistry.h"
#include "shared/CallFieldNames.h"
#include "shared/Database.h"
#include "shared/Recordset.h"

namespace Processor {

namespace {

using namespace LineRules;

// Where each layout field lands, in the order of layoutFields(): a text
// field or a flag.
struct LayoutTarget {
    QString ParsedCall::*text;
    bool ParsedCall::*flag;
};

const std::array<LayoutTarget, CustomLayout::FieldCount> LayoutTargets{{
    {&ParsedCall::Date, nullptr},
    {&ParsedCall::Time, nullptr},
    {&ParsedCall::Duration, nullptr},
    {&ParsedCall::Extension, nullptr},
    {&ParsedCall::NumRings, nullptr},
    {&ParsedCall::OrigNum, nullptr},
    {&ParsedCall::DestNum, nullptr},
    {&ParsedCall::Dialled, nullptr},
    {nullptr, &ParsedCall::Internal},
    {nullptr, &ParsedCall::Error},
    {nullptr, &ParsedCall::Supervision},
    {nullptr, &ParsedCall::Speedcall},
    {nullptr, &ParsedCall::Forward},
    {&ParsedCall::Trunk, nullptr},
    {&ParsedCall::Account, nullptr},
}};

// A column as a whole number; nothing when it is empty or holds anything else.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = trimBlanks(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

class CustomLayoutParser : public LineParser {
public:
    CustomLayoutParser() = default;
    explicit CustomLayoutParser(const CustomLayout& layout)
        : m_layout(layout) { }

    // The layout is read once for the site's run, so every row of the run is
    // cut the same way. A site whose layout is missing or unusable keeps its
    // rows until the layout is mended.
    bool beginSite(const SiteSettings& site, QString* error) override
    {
        const QString why = readLayout(site);
        if (error)
            *error = why;
        return why.isEmpty();
    }

    ParsedLine parse(const QString& line, const QDateTime&, const SiteSettings&) override
    {
        if (!m_layout)
            return ParsedLine::rejected();
        return ParsedLine::call(m_layout->cut(line));
    }

private:
    // Empty when the site's layout is read and usable, else why not.
    QString readLayout(const SiteSettings& site)
    {
        m_layout.reset();
        Recordset rs(site.connection);
        if (!rs.open(QStringLiteral("select * from tblphonemapping where Mapping_Name = ?"), {site.switchMapping})) {
            const QString read = QStringLiteral("the read of the custom layout \"%1\"").arg(site.switchMapping);
            return Database::silenceText(site.connection, read)
                .value_or(QStringLiteral("The custom layout \"%1\" cannot be read: %2").arg(site.switchMapping, rs.lastError()));
        }
        if (rs.eof())
            return QStringLiteral("The custom layout \"%1\" is not in tblphonemapping; the site's raw data is kept.")
                .arg(site.switchMapping);
        QString why;
        m_layout = CustomLayout::fromColumns([&rs](const QString& name) { return rs.field(name); }, &why);
        if (!m_layout)
            return QStringLiteral("The custom layout \"%1\" cannot be used (%2); the site's raw data is kept.")
                .arg(site.switchMapping, why);
        return {};
    }

    std::optional<CustomLayout> m_layout;
};

const bool registered = ParserRegistry::add(QStringLiteral("C"), [] { return std::make_unique<CustomLayoutParser>(); });

} // namespace

std::unique_ptr<LineParser> makeCustomLayoutParser(const CustomLayout& layout)
{
    return std::make_unique<CustomLayoutParser>(layout);
}

std::optional<CustomLayout> CustomLayout::fromColumns(const std::function<QString(const QString&)>& column,
                                                      QString* error)
{
    CustomLayout layout;
    for (int i = 0; i < FieldCount; ++i) {
        const QString startColumn = layoutStartColumn(layoutFields().at(i));
        const QString finishColumn = layoutFinishColumn(layoutFields().at(i));
        const std::optional<int> start = wholeNumber(column(startColumn));
        const std::optional<int> finish = wholeNumber(column(finishColumn));
        QString fault;
        if (!start)
            fault = startColumn + QLatin1String(" is not a whole number");
        else if (!finish)
            fault = finishColumn + QLatin1String(" is not a whole number");
        else if (*start < 1)
            fault = startColumn + QLatin1String(" is below 1");
        else if (*finish < *start)
            fault = finishColumn + QLatin1String(" is before ") + startColumn;
        if (!fault.isEmpty()) {
            if (error)
                *error = fault;
            return std::nullopt;
        }
        layout.m_ranges[i] = {*start, *finish};
    }
    return layout;
}

ParsedCall CustomLayout::cut(const QString& line) const
{
    const QString cleaned = withoutMarks(line);
    ParsedCall fields;
    for (int i = 0; i < FieldCount; ++i) {
        const Range& range = m_ranges[i];
        const QString text = mid1(cleaned, range.start, range.finish - range.start);
        const LayoutTarget& field = LayoutTargets[i];
        if (field.flag)
            fields.*field.flag = text == QLatin1String("1");
        else
            fields.*field.text = text;
    }
    return fields;
}

} // namespace Processor
