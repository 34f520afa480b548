// Raw lines of a PBX whose fixed column layout the user described: the site's
// SwitchMapping names a tblphonemapping row, whose start and finish columns
// cut each call field out of the line.
#include "loaders/processor/CustomLayoutParser.h"

#include "loaders/processor/ParserRegistry.h"
#include "shared/Recordset.h"

namespace {

using namespace LineRules;

// The call fields in the order they are cut, by the name their columns carry
// (DateST, DateFN ...): a text field or a flag.
struct LayoutField {
    const char* name;
    QString CallFields::*text;
    bool CallFields::*flag;
};

const std::array<LayoutField, CustomLayout::FieldCount> LayoutFields{{
    {"Date", &CallFields::Date, nullptr},
    {"Time", &CallFields::Time, nullptr},
    {"Duration", &CallFields::Duration, nullptr},
    {"Extension", &CallFields::Extension, nullptr},
    {"NumRings", &CallFields::NumRings, nullptr},
    {"OrigNum", &CallFields::OrigNum, nullptr},
    {"DestNum", &CallFields::DestNum, nullptr},
    {"Dialled", &CallFields::Dialled, nullptr},
    {"Internal", nullptr, &CallFields::Internal},
    {"Error", nullptr, &CallFields::Error},
    {"Supervision", nullptr, &CallFields::Supervision},
    {"Speedcall", nullptr, &CallFields::Speedcall},
    {"Forward", nullptr, &CallFields::Forward},
    {"Trunk", &CallFields::Trunk, nullptr},
    {"Account", &CallFields::Account, nullptr},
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
    explicit CustomLayoutParser(const CustomLayout& layout) : m_layout(layout) {}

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
        if (!rs.open(QStringLiteral("select * from tblphonemapping where Mapping_Name = ?"), {site.switchMapping}))
            return QStringLiteral("The custom layout \"%1\" cannot be read: %2").arg(site.switchMapping, rs.lastError());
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

const bool registered = ParserRegistry::add(
    {QStringLiteral("C"), QStringLiteral("Using CUSTOM"), [] { return std::make_unique<CustomLayoutParser>(); }});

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
        const QString name = QLatin1String(LayoutFields[i].name);
        const std::optional<int> start = wholeNumber(column(name + QLatin1String("ST")));
        const std::optional<int> finish = wholeNumber(column(name + QLatin1String("FN")));
        QString fault;
        if (!start)
            fault = name + QLatin1String("ST is not a whole number");
        else if (!finish)
            fault = name + QLatin1String("FN is not a whole number");
        else if (*start < 1)
            fault = name + QLatin1String("ST is below 1");
        else if (*finish < *start)
            fault = name + QLatin1String("FN is before ") + name + QLatin1String("ST");
        if (!fault.isEmpty()) {
            if (error)
                *error = fault;
            return std::nullopt;
        }
        layout.m_ranges[i] = {*start, *finish};
    }
    return layout;
}

CallFields CustomLayout::cut(const QString& line) const
{
    const QString cleaned = withoutMarks(line);
    CallFields fields;
    for (int i = 0; i < FieldCount; ++i) {
        const Range& range = m_ranges[i];
        const QString text = mid1(cleaned, range.start, range.finish - range.start);
        const LayoutField& field = LayoutFields[i];
        if (field.flag)
            fields.*field.flag = text == QLatin1String("1");
        else
            fields.*field.text = text;
    }
    return fields;
}
