/*
 * Tests ExternalPrograms against a private registry and a PATH that holds only a temporary folder,
 * so the only programs it can find are stub scripts written by the tests. listed reads the
 * LocalMachine install values and PATH to build the program list. commandLine maps a list entry
 * and a CSV path to an argument list. start launches that command and reports failure with a
 * message. The fixture writes the stubs and reads back the arguments they were given.
 */
#include "reports/reports/ExternalPrograms.h"
#include "platform/Registry.h"
#include "shared/modReg.h"
#include "support/EventWait.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h" // texts print as text

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The program table behind the preset reports window's program list: which
// entries are listed, and the command line each opens a CSV report with,
// run against stub programs that are the only ones on PATH.
namespace {

using Registry::Hive;

// The import-filter argument expected before the CSV path, compared verbatim as one argument.
const QString CalcOptions = "--infilter=Text - txt - csv (StarCalc):44,34,1,1";

// A LocalMachine registry key and value name whose string value, written by install, marks a
// program as present.
struct InstallValue {
    const char* key;
    const char* value;
};
const InstallValue Excel2010 = {"Software\\Microsoft\\Office\\14.0\\Excel\\Installroot", "Path"};
const InstallValue Excel2007 = {"Software\\Microsoft\\Office\\12.0\\Excel\\Installroot", "Path"};
const InstallValue Excel2003 = {"Software\\Microsoft\\Office\\11.0\\Excel\\Installroot", "Path"};
const InstallValue Excel2000 = {"Software\\Microsoft\\Office\\9.0\\Excel\\Installroot", "Path"};
const InstallValue Notaline = {"Software\\Tessivar Software\\Notaline\\Settings", "Install Folder"};
// Differs from Notaline only in the last key segment, so the tests can check that the lookup needs
// the exact key.
const InstallValue NotalineOtherKey = {"Software\\Tessivar Software\\Notaline\\Setting", "Install Folder"};
const InstallValue OpenOffice3 = {"Software\\OpenOffice.org\\OpenOffice.org\\3.0", "Path"};
const InstallValue OpenOffice2 = {"Software\\OpenOffice.org\\UNO", "OpenOffice.org 2.0"};

class ExternalProgramsTest : public ::testing::Test {
protected:
    // Stops the test before any stub is written if the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(m_bin.isValid()); }

    // A program on PATH that writes its arguments, one a line, to <name>.args.
    QString stub(const QString& name)
    {
        const QString path = m_bin.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes its arguments to a .tmp file and then moves it into place, so recorded
        // never reads a half-written .args file. "$@" records the arguments without the program
        // name.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp'\n/bin/mv '%1.tmp' '%1'\n")
                       .arg(m_bin.filePath(name + ".args"))
                       .toUtf8());
        file.close();
        // Owner-executable permission lets the stub be found on PATH and run.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList recorded(const QString& name)
    {
        QFile file(m_bin.filePath(name + ".args"));
        // Waits for the .args file to appear. If the wait times out or the file cannot be opened,
        // it returns "(not started)" so the comparison fails with a readable value.
        if (!waitUntil([&] { return file.exists(); }) || !file.open(QIODevice::ReadOnly))
            return {"(not started)"};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static void install(const InstallValue& where, const QString& folder = "C:\\Program Files\\Thing")
    {
        Registry::setString(Hive::LocalMachine, where.key, where.value, folder);
    }

    TempRegistry m_registry;
    QTemporaryDir m_bin;
    // Declared after m_bin because members are built in declaration order, so m_bin.path() exists
    // when PATH is replaced with it.
    ScopedEnv m_path{"PATH", QFile::encodeName(m_bin.path())};
};

TEST_F(ExternalProgramsTest, ListsEachEntryWhereItsProgramIsSetInOrder)
{
    const struct {
        const char* name;
        QList<InstallValue> installed;
        bool calc;
        QStringList listed;
    } cases[] = {
        {"nothing", {}, false, {"Microsoft Notepad"}},
        {"every value",
         {Excel2010, Excel2007, Excel2003, Excel2000, Notaline, OpenOffice3, OpenOffice2},
         false,
         {"Microsoft Excel 2010", "Microsoft Excel 2007", "Microsoft Excel 2003", "Microsoft Excel 2000",
          "Notaline V3", "OpenOffice.org 3.0 Calc", "OpenOffice.org 2.0 Calc", "Microsoft Notepad"}},
        {"Calc installed only", {}, true, {"OpenOffice.org 3.0 Calc", "Microsoft Notepad"}},
        {"Calc and its value", {OpenOffice3}, true, {"OpenOffice.org 3.0 Calc", "Microsoft Notepad"}},
        {"two versions", {Excel2003, OpenOffice2}, false, {"Microsoft Excel 2003", "OpenOffice.org 2.0 Calc", "Microsoft Notepad"}},
        {"the note program under the other key", {NotalineOtherKey}, false, {"Microsoft Notepad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh registry for each case, and removing localc, keep values and stubs from earlier
        // cases from leaking into this one.
        TempRegistry registry;
        QFile::remove(m_bin.filePath("localc"));
        for (const InstallValue& value : c.installed)
            install(value);
        // The localc stub alone makes "OpenOffice.org 3.0 Calc" appear with no registry value, and
        // having both does not list it twice.
        if (c.calc)
            stub("localc");
        EXPECT_EQ(ExternalPrograms::listed(), c.listed);
    }
}

TEST_F(ExternalProgramsTest, AnEmptyValueDoesNotList)
{
    // A registry value that exists but is empty does not count as an install.
    install(Excel2010, "");
    EXPECT_EQ(ExternalPrograms::listed(), QStringList{"Microsoft Notepad"});
}

TEST_F(ExternalProgramsTest, SpreadsheetEntriesOpenCalcWithTheImportOptions)
{
    const QString csv = "/tmp/run folder/rpt.csv";
    const QString localc = stub("localc");
    const QString soffice = stub("soffice");
    // Every spreadsheet entry, including a lower-case spelling, opens localc with the import
    // options. The CSV path keeps its space inside a single argument.
    for (const char* entry : {"Microsoft Excel 2010", "Microsoft Excel 2007", "Microsoft Excel 2003",
                              "Microsoft Excel 2000", "OpenOffice.org 3.0 Calc", "OpenOffice.org 2.0 Calc",
                              "microsoft excel 2010"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(ExternalPrograms::commandLine(entry, csv), (QStringList{localc, CalcOptions, csv}));
    }

    // Without localc, LibreOffice's own program with --calc; without either, nothing.
    QFile::remove(localc);
    EXPECT_EQ(ExternalPrograms::commandLine("Microsoft Excel 2007", csv),
              (QStringList{soffice, "--calc", CalcOptions, csv}));
    QFile::remove(soffice);
    EXPECT_TRUE(ExternalPrograms::commandLine("OpenOffice.org 3.0 Calc", csv).isEmpty());
}

TEST_F(ExternalProgramsTest, TextEntriesOpenTheTextEditor)
{
    const QString csv = "/tmp/run folder/rpt.csv";
    // A program name containing a space, to check that a quoted TextEditor setting is split
    // correctly.
    const QString opener = stub("xdg-open");
    const QString editor = stub("my editor");
    const struct {
        const char* setting;
        QStringList command;
    } cases[] = {
        {"", {opener, csv}},
        {"   ", {opener, csv}},
        {"\"my editor\" --new-window", {editor, "--new-window", csv}},
        {"\"my editor\"", {editor, csv}},
        {"no-such-editor", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Both text entries read the same TextEditor setting, so each setting is checked against
        // both.
        writeProductValue("TextEditor", c.setting);
        for (const char* entry : {"Microsoft Notepad", "Notaline V3"})
            EXPECT_EQ(ExternalPrograms::commandLine(entry, csv), c.command) << entry;
    }
    // An entry that is not a known program name gives no command.
    EXPECT_TRUE(ExternalPrograms::commandLine("Microsoft Word", csv).isEmpty());
}

TEST_F(ExternalProgramsTest, StartsTheProgramWithTheFileAsOneArgument)
{
    stub("localc");
    // The file name contains shell metacharacters. If a shell ever interpreted it, the file x
    // would be created.
    const QString csv = m_bin.filePath("a report; $(touch x) \"q\".csv");
    QString error;
    ASSERT_TRUE(ExternalPrograms::start("Microsoft Excel 2003", csv, &error)) << error.toStdString();
    // The stub records only its arguments, so the expected list starts with the options, and the
    // whole CSV path arrives as one argument.
    EXPECT_EQ(recorded("localc"), (QStringList{CalcOptions, csv}));
    EXPECT_FALSE(QFile::exists(m_bin.filePath("x")));
}

TEST_F(ExternalProgramsTest, AProgramThatIsNotThereSaysWhereTheReportIs)
{
    const struct {
        const char* entry;
        const char* editor;
    } cases[] = {
        {"Microsoft Excel 2010", ""}, // no Calc on PATH
        {"Microsoft Notepad", "/no/such/editor"},
        {"Microsoft Notepad", ""}, // no desktop opener on PATH
        {"Lotus 1-2-3", ""},
    };
    for (const auto& c : cases) {
        // Each case fails in a different way: no Calc, a missing editor path, no opener, or an
        // unknown entry. All of them must give the same message naming the entry and the report's
        // path.
        SCOPED_TRACE(c.entry);
        writeProductValue("TextEditor", c.editor);
        QString error;
        EXPECT_FALSE(ExternalPrograms::start(c.entry, "/tmp/r/rpt.csv", &error));
        EXPECT_EQ(error, QString(c.entry) + " could not be started. The report is in /tmp/r/rpt.csv.");
    }
}

} // namespace
