// Every model's parser, fed random bytes, empty and very long lines and
// mutated sample lines of every model, gives a call record that fits its
// columns, a rejected line of at most 250 characters, or nothing; never a
// crash, and never a different answer for the same line.
#include "loaders/processor/CustomLayoutParser.h"
#include "platform/Ansi.h"
#include "support/ParsedRow.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <random>

using namespace Loaders;
using namespace Processor;

namespace {

const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));

// A layout with ordinary ranges and one whose ranges run far past any line.
std::unique_ptr<LineParser> customParser(int stretch)
{
    int column = 1;
    const std::optional<CustomLayout> layout = CustomLayout::fromColumns(
        [&column, stretch](const QString& name) {
            // Starts follow each other; each field is a few characters long.
            if (name.endsWith(QLatin1String("ST")))
                return QString::number(column);
            column += 3;
            return QString::number(column + stretch);
        },
        nullptr);
    return layout ? makeCustomLayoutParser(*layout) : nullptr;
}

struct NamedParser {
    QString name;
    std::unique_ptr<LineParser> parser;
};

std::vector<NamedParser> everyParser()
{
    std::vector<NamedParser> parsers;
    for (const ParserModel& model : ParserRegistry::models()) {
        if (model.systemCode == QLatin1String("C"))
            continue;
        parsers.push_back({model.systemCode, model.make()});
    }
    parsers.push_back({QStringLiteral("C"), customParser(0)});
    parsers.push_back({QStringLiteral("C stretched"), customParser(100000)});
    return parsers;
}

// The sample lines of every model's fixtures.
QStringList sampleLines()
{
    QStringList lines;
    for (const char* model : {"mitel3300", "samsung7200", "avaya7", "mitel5000", "custom"}) {
        QDir dir(QStringLiteral(ORVANE_FIXTURES "/") + model);
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QString& line : Ansi::toUnicode(file.readAll()).split(QLatin1Char('\n'))) {
                if (!LineRules::isBlank(line))
                    lines.append(line);
            }
        }
    }
    return lines;
}

class Lines {
public:
    explicit Lines(unsigned seed)
        : m_random(seed) { }

    int number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    QString randomBytes(int length)
    {
        QByteArray bytes(length, '\0');
        for (char& byte : bytes)
            byte = char(number(256));
        return Ansi::toUnicode(bytes);
    }

    // A sample line with a few characters deleted, inserted, replaced or cut
    // short, drawn from those that move the fields of these formats.
    QString mutated(QString line)
    {
        static const QString Characters = QStringLiteral(" #?/:.,@0123456789ATFLIN\r\n") + QChar(0);
        const int changes = 1 + number(4);
        for (int i = 0; i < changes; ++i) {
            const int at = line.isEmpty() ? 0 : number(int(line.size()));
            const QChar c = Characters.at(number(int(Characters.size())));
            switch (number(5)) {
            case 0: line.remove(at, 1 + number(3)); break;
            case 1: line.insert(at, c); break;
            case 2:
                if (!line.isEmpty())
                    line[at] = c;
                break;
            case 3: line.truncate(at); break;
            default: line.insert(at, line.mid(at, number(12))); break;
            }
        }
        return line;
    }

private:
    std::mt19937 m_random;
};

void expectSound(LineParser& parser, const QString& name, const QString& line)
{
    SiteSettings site;
    site.site = QStringLiteral("061");
    for (const bool lostCallsOn : {true, false}) {
        site.lostCallsOn = lostCallsOn;
        const RowResult result = handleRow(parser, {1, line, site.site, Captured}, site);
        const QString again = ParsedRow::describe(handleRow(parser, {2, line + "\r\r\n", site.site, Captured}, site));
        const std::string where = name.toStdString() + " on \"" + line.left(120).toStdString() + "\"";
        switch (result.kind) {
        case RowResult::Kind::Call:
            EXPECT_TRUE(fitsColumns(result.record)) << where;
            EXPECT_EQ(result.record.Site, site.site) << where;
            break;
        case RowResult::Kind::Rejected:
            EXPECT_FALSE(result.rejectedText.isEmpty()) << where;
            EXPECT_LE(result.rejectedText.size(), RejectedTextLength) << where;
            break;
        case RowResult::Kind::Blank:
            break;
        }
        // Rows share the parser: nothing of one row may change the next.
        EXPECT_EQ(ParsedRow::describe(result), again) << where;
    }
}

TEST(ParserFuzz, EveryModelTakesAnyLine)
{
    std::vector<NamedParser> parsers = everyParser();
    QStringList codes;
    for (const NamedParser& p : parsers) {
        ASSERT_NE(p.parser, nullptr) << p.name.toStdString();
        codes.append(p.name);
    }
    for (const char* code : {"1", "2", "3", "4"})
        EXPECT_TRUE(codes.contains(code)) << "no parser for SystemCode " << code;

    const QStringList samples = sampleLines();
    ASSERT_GT(samples.size(), 10);

    Lines lines(20140724);
    QStringList inputs{QString(), QStringLiteral("\r\n"), QStringLiteral("   "), QString(1, QChar(0)),
                       QString(10000, QLatin1Char('5')), QString(10000, QLatin1Char(' ')) + "x",
                       QString(10000, QLatin1Char('#')), QStringLiteral("1 ").repeated(5000),
                       QStringLiteral(",").repeated(10000), samples.first().repeated(200).left(10000)};
    for (int i = 0; i < 1500; ++i)
        inputs.append(lines.randomBytes(lines.number(300)));
    for (int i = 0; i < 20; ++i)
        inputs.append(lines.randomBytes(10000));
    for (int i = 0; i < 3000; ++i)
        inputs.append(lines.mutated(samples.at(lines.number(int(samples.size())))));
    inputs.append(samples);

    for (NamedParser& p : parsers) {
        for (const QString& line : inputs)
            expectSound(*p.parser, p.name, line);
    }
}

} // namespace
