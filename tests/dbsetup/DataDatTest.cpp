#include "dbsetup/DatabaseScript.h"

#include "support/PythonZip.h"
#include "support/ScopedEnv.h"
#include "zip/modVBZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

QByteArray sourceScript(const QString& name)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/dbsetup/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

const QString DataDat = QStringLiteral(ORVANE_BINARY_DIR "/dbsetup/Data.dat");

} // namespace

// The built Data.dat as an independent reader sees it: the three scripts,
// deflated, exactly as they are in the source tree.
TEST(DataDat, HoldsTheThreeScriptsDeflatedAndUnchanged)
{
    if (!pythonAvailable())
        GTEST_SKIP() << "python3 is not installed";
    QString why;
    const std::optional<PythonZipArchive> zip = readWithPython(DataDat, &why);
    ASSERT_TRUE(zip) << why.toStdString();
    QSet<QString> names;
    for (const PythonZipMember& member : zip->members) {
        SCOPED_TRACE(member.name.toStdString());
        names.insert(member.name);
        EXPECT_EQ(member.compressType, 8) << "deflated";
        EXPECT_EQ(member.flagBits & 1, 0) << "not encrypted";
        EXPECT_TRUE(member.data == sourceScript(member.name)) << "byte-identical to its script";
    }
    EXPECT_EQ(zip->members.size(), 3);
    EXPECT_EQ(names, QSet<QString>({"ORVANE_DB_MYSQL.database", "ORVANE_DB_MS05.database", "ORVANE_DB_POST.database"}));
}

// What the setup program reads out of it is the script's own lines.
TEST(DataDat, EachServersScriptComesOutWhole)
{
    for (const auto server : {SqlDialect::Server::MySql, SqlDialect::Server::SqlServer,
                              SqlDialect::Server::PostgreSql}) {
        QString error;
        const std::optional<QStringList> lines = readScriptFromData(DataDat, server, &error);
        ASSERT_TRUE(lines) << error.toStdString();
        EXPECT_EQ(*lines, scriptLines(sourceScript(scriptFileName(server))));
    }
}

// The script is taken out into a private temporary folder that is gone again
// after a success and after each failure.
TEST(DataDat, NothingExtractedStaysBehind)
{
    QTemporaryDir temp;
    QTemporaryDir other;
    const ScopedEnv tmpdir("TMPDIR", temp.path().toUtf8());
    const auto leftBehind = [&temp] {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QString error;
    EXPECT_TRUE(readScriptFromData(DataDat, SqlDialect::Server::PostgreSql, &error)) << error.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());

    const QString missing = other.filePath("Data.dat");
    EXPECT_FALSE(readScriptFromData(missing, SqlDialect::Server::MySql, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());

    // An archive without the server's member.
    const QString partial = other.filePath("Partial.dat");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/dbsetup/ORVANE_DB_POST.database"),
                            other.filePath("ORVANE_DB_POST.database")));
    ASSERT_TRUE(ZipFiles(partial, {"ORVANE_DB_POST.database", ""}, other.path(), 0).done);
    EXPECT_FALSE(readScriptFromData(partial, SqlDialect::Server::MySql, &error));
    EXPECT_TRUE(error.contains("ORVANE_DB_MYSQL.database")) << error.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());
}
