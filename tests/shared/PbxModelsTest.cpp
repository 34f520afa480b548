#include "shared/PbxModels.h"

#include "dbsetup/CommandLine.h"
#include "dbsetup/RegistryDefaults.h"
#include "loaders/processor/ParserRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace DbSetup;

// The model table against the programs that take a model by its code: the
// processor's parsers, the setup's command line and the settings it writes.
namespace {

using Processor::ParserModel;
namespace ParserRegistry = Processor::ParserRegistry;

QString mitint(const SetupChoices& choices)
{
    for (const SettingValue& value : registryDefaults(choices, QStringLiteral("/opt/orvane"))) {
        if (value.subKey.isEmpty() && value.name == QLatin1String("MITINT"))
            return value.text;
    }
    return QStringLiteral("(none)");
}

TEST(PbxModels, EveryModelHasAParserAndEveryParserAModel)
{
    QSet<QString> codes;
    for (const PbxModel& model : PbxModels::all()) {
        SCOPED_TRACE(model.SystemCode.toStdString());
        EXPECT_FALSE(codes.contains(model.SystemCode)) << "a code names two models";
        codes.insert(model.SystemCode);
        const ParserModel* parser = ParserRegistry::find(model.SystemCode);
        ASSERT_NE(parser, nullptr) << "no parser is registered for the model";
        EXPECT_EQ(parser->logLine, model.ParserLogLine);
        EXPECT_NE(parser->make(), nullptr);
    }
    for (const ParserModel& parser : ParserRegistry::models())
        EXPECT_TRUE(codes.contains(parser.systemCode)) << parser.systemCode.toStdString() << " names no model";
    // A parser under a code that names no model is refused, not run for nothing.
    EXPECT_FALSE(ParserRegistry::add(QStringLiteral("9"), [] { return std::unique_ptr<Processor::LineParser>(); }));
    EXPECT_EQ(ParserRegistry::find(QStringLiteral("9")), nullptr);
}

// Every code the table holds installs through the command line with the
// model's SwitchMapping and MITINT; other codes are refused naming them all.
TEST(PbxModels, TheCommandLineTakesEveryCodeOfTheTable)
{
    const QStringList common = {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user",
                                "root", "--switch-ip", "10.0.0.9", "--switch-port", "1752"};
    for (const PbxModel& model : PbxModels::all()) {
        SCOPED_TRACE(model.SystemCode.toStdString());
        QString error;
        const auto command = parseSetupCommand(common + QStringList{"--model", model.SystemCode}, "/opt/orvane", &error);
        ASSERT_TRUE(command) << error.toStdString();
        EXPECT_EQ(command->choices.SystemCode, model.SystemCode);
        EXPECT_EQ(command->choices.SwitchMapping, model.SwitchMapping);
        EXPECT_EQ(mitint(command->choices), model.FramedLink ? "1" : "0");
        EXPECT_TRUE(DbSetupUsage.contains(model.SystemCode));
    }
    for (const char* unknown : {"5", "c", "", "1 "}) {
        QString error;
        EXPECT_FALSE(parseSetupCommand(common + QStringList{"--model", unknown}, "/opt/orvane", &error)) << unknown;
        EXPECT_EQ(error, "--model must be " + PbxModels::codes(", ", " or ") + ".");
    }
}

} // namespace
