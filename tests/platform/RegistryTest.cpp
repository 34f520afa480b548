/*
 * Tests the registry layer that keeps each hive as a text file in the registry editor's export
 * format, in a folder named by an environment variable. Each test runs against the folder of a
 * TempRegistry, where hiveFile places the hives, and uses its writeHive, hiveText and productValue
 * to set and inspect hive files directly. The tests cover parsing hand-written hives, openKey's
 * status codes, refusing hive paths that are not regular files, the exact written format and file
 * mode, keeping unreadable lines through a rewrite, importing and reading .reg files, and two
 * processes writing one hive at once.
 */
#include "platform/Registry.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Registry;

namespace {

// Backslash-separated, as registry paths are; rows build on it with toUpper, toLower and subkeys.
const QString Orvane = QStringLiteral("Software\\Tessivar Software\\Orvane");

// Replaces the file with bytes. A failed open ends only this helper, through ASSERT_TRUE.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Encodes text as UTF-16 little-endian after the FF FE mark. Each code unit is written low byte
// first, so 'A' (0x0041) becomes 41 00. Characters outside the basic plane are already two QChar
// surrogates, so each half is written the same way.
QByteArray utf16WithBom(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

} // namespace

// A hive as a person or another tool writes it: CR LF, a byte-order mark,
// comments, odd spacing, continued hex, dword and default values.
TEST(Registry, ReadsAHandWrittenHive)
{
    TempRegistry reg;
    reg.writeHive(Hive::LocalMachine,
                  "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                  "; set by hand\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n"
                  "\"DBIP\"=\"127.0.0.1\"\r\n"
                  "\"Path\"=\"C:\\\\Orvane \\\"main\\\"\"\r\n"
                  "@=\"default\"\r\n"
                  "\"Count\"=dword:0000002a\r\n"
                  "\"Blob\"=hex:01,02,\\\r\n"
                  "  03\r\n"
                  "\"Expand\"=hex(2):25,00,54,00,00,00\r\n"
                  "\"Caf\xC3\xA9\" = \"\xC2\xA3\"\r\n"
                  "\"Broken line\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                  "\"Elsewhere\"=\"1\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Collector]\r\n"
                  "\"Version\"=\"1.14.0\"\r\n");

    // Names match without regard to case, even for non-ASCII letters, and @ is read back under the
    // empty name. hex(2) data is decoded as UTF-16 text, so 25,00,54,00,00,00 gives %T. A value
    // under another hive's key is not found, and a dword is not text, so readString gives nullopt.
    const struct {
        QString path, name;
        std::optional<QString> text;
    } rows[] = {
        {Orvane, "DBIP", "127.0.0.1"},
        {Orvane.toUpper(), "dbip", "127.0.0.1"},
        {Orvane, "Path", "C:\\Orvane \"main\""},
        {Orvane, "", "default"},
        {Orvane, "Expand", "%T"},
        {Orvane, QString::fromUtf8("CAF\xC3\x89"), QString::fromUtf8("\xC2\xA3")},
        {Orvane + "\\Collector", "Version", "1.14.0"},
        {Orvane, "Elsewhere", std::nullopt}, // belongs to another hive
        {Orvane, "Missing", std::nullopt},
        {Orvane, "Count", std::nullopt}, // not a text
    };
    for (const auto& row : rows)
        EXPECT_EQ(readString(Hive::LocalMachine, row.path, row.name), row.text) << row.path.toStdString() << " "
                                                                                << row.name.toStdString();

    // openKey fills key with the raw values. The dword 0000002a is stored as the four
    // little-endian bytes 2a 00 00 00, and the continued hex line joins 01,02 with 03.
    Key key;
    ASSERT_EQ(openKey(Hive::LocalMachine, Orvane, &key), Error::Success);
    EXPECT_EQ(key.value("count")->data, QByteArray("\x2a\0\0\0", 4));
    EXPECT_EQ(key.value("Count")->type, Dword);
    EXPECT_EQ(key.value("Blob")->data, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(key.value("BLOB")->type, Binary);
}

TEST(Registry, OpenKeyStatus)
{
    TempRegistry reg;
    // The value is placed so that the Collector subkey exists, which makes every key above it
    // exist too.
    reg.setProductValue("DBType", "1", "Collector");
    // Paths match without regard to case, and a trailing backslash is accepted. A key exists when
    // any key below it does, so Software and the empty top path succeed, while the partial name
    // Soft does not. An empty path part, from a doubled or a leading backslash, is BadPathname.
    const struct {
        Hive hive;
        QString path;
        qint32 status;
    } rows[] = {
        {Hive::LocalMachine, Orvane + "\\Collector", Error::Success},
        {Hive::LocalMachine, Orvane.toLower() + "\\COLLECTOR\\", Error::Success},
        {Hive::LocalMachine, "Software", Error::Success}, // above an existing key
        {Hive::LocalMachine, "", Error::Success},         // the top key itself
        {Hive::LocalMachine, Orvane + "\\Processor", Error::FileNotFound},
        {Hive::LocalMachine, "Soft", Error::FileNotFound},
        {Hive::CurrentUser, Orvane, Error::FileNotFound},
        {Hive::LocalMachine, "Software\\\\Tessivar Software", Error::BadPathname},
        {Hive::LocalMachine, "\\Software", Error::BadPathname},
    };
    for (const auto& row : rows)
        EXPECT_EQ(openKey(row.hive, row.path), row.status) << row.path.toStdString();
}

// What stands in a hive's place: a link to a regular hive is read as that
// hive; a FIFO or a folder is refused at once (never waited on), named, and
// left as it is by a write; a link to nothing is no hive yet.
TEST(Registry, WhatStandsInAHivesPlace)
{
    TempRegistry reg;
    reg.setProductValue("DBType", "3");
    // The hive is moved aside so each row can plant something else at its path, with the real file
    // kept as the link row's target.
    const QString hive = hiveFile(Hive::LocalMachine);
    const QString real = reg.folder() + "/elsewhere.reg";
    ASSERT_TRUE(QFile::rename(hive, real));
    const struct {
        const char* what;
        std::function<bool()> plant;
        qint32 status;       // of opening the product key
        const char* problem; // readProblem's reason; nullptr: none
    } rows[] = {
        {"a link to a regular hive", [&] { return QFile::link(real, hive); }, Error::Success, nullptr},
        {"a link to nothing", [&] { return QFile::link(reg.folder() + "/none.reg", hive); }, Error::FileNotFound,
         nullptr},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(hive).constData(), 0600) == 0; }, Error::IoFailed,
         "it is not a regular file"},
        {"a folder", [&] { return QDir().mkdir(hive); }, Error::IoFailed, "it is not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A row whose object cannot be created stops the test, since every later check would be
        // meaningless.
        ASSERT_TRUE(row.plant());
        EXPECT_EQ(openKey(Hive::LocalMachine, Orvane), row.status);
        const std::optional<QString> problem = readProblem(Hive::LocalMachine);
        EXPECT_EQ(problem.has_value(), row.problem != nullptr);
        // For the refused kinds, readProblem names both the path and the reason, and a write must
        // fail rather than replace the object.
        if (row.problem && problem) {
            EXPECT_TRUE(problem->contains(hive)) << problem->toStdString();
            EXPECT_TRUE(problem->contains(QLatin1String(row.problem))) << problem->toStdString();
            EXPECT_NE(setString(Hive::LocalMachine, Orvane, "V", "1"), Error::Success);
        }
        if (row.status == Error::Success) {
            // Through the link, the value set before the move is read from the real file.
            EXPECT_EQ(readString(Hive::LocalMachine, Orvane, "DBType"), "3");
        }
        // A plain directory is removed with rmdir; a link, even one to nothing, and a FIFO are
        // removed as files. Each row therefore starts with the path empty.
        QFileInfo(hive).isDir() && !QFileInfo(hive).isSymLink() ? QDir().rmdir(hive) : QFile::remove(hive);
    }
    // A registry file to import is refused the same way.
    const QString fifo = reg.folder() + "/import.reg";
    // Opening a FIFO for reading would block until a writer came, so importFile must refuse it
    // with AccessDenied instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(importFile(fifo), Error::AccessDenied);
}

// What we write is exactly the editor's export format; names keep the case
// they were first written with.
TEST(Registry, WritesTheExactFormat)
{
    TempRegistry reg;
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane, "DBIP", "10.0.0.1"), Error::Success);
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane, "Path", "C:\\Orvane \"x\""), Error::Success);
    // The upper-cased path and name land on the existing key and value, and only the data changes.
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane.toUpper(), "dbip", "10.0.0.2"), Error::Success);
    ASSERT_EQ(setBinary(Hive::LocalMachine, Orvane + "\\Collector", "Flag", QByteArray("\xFF\xFF")), Error::Success);
    // The empty name writes the key's default value, shown as @.
    ASSERT_EQ(setString(Hive::LocalMachine, "SOFTWARE\\TESSIVAR SOFTWARE\\Orvane\\Collector", "", "d"), Error::Success);
    // A string with a line break cannot stand in quotes on one line, so it is written as hex(1):
    // UTF-16 little-endian code units plus a terminating zero. For example, a, line feed, b gives
    // 61,00,0a,00,62,00,00,00.
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane, "Two lines", "a\nb"), Error::Success);
    // A key with no values is still written, as its header followed by a blank line.
    ASSERT_EQ(createKey(Hive::LocalMachine, "Software\\Empty"), Error::Success);

    // Output uses LF ends with no byte-order mark, a blank line after each key, and keys in the
    // order they were first written. Parents such as Software, which hold no values of their own,
    // get no header.
    EXPECT_EQ(reg.hiveText(Hive::LocalMachine),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\n"
              "\"DBIP\"=\"10.0.0.2\"\n"
              "\"Path\"=\"C:\\\\Orvane \\\"x\\\"\"\n"
              "\"Two lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Collector]\n"
              "\"Flag\"=hex:ff,ff\n"
              "@=\"d\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"
              "\n");
    EXPECT_EQ(readString(Hive::LocalMachine, Orvane, "two LINES"), "a\nb");

    // The hive file must be created with mode 0660, read and write for owner and group only.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(hiveFile(Hive::LocalMachine)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// The first write into a settings folder that is not there yet makes it,
// and the folders above it, for their owner to write alone, whatever the umask.
TEST(Registry, AFirstWriteMakesItsFolderForItsOwnerToWrite)
{
    TempRegistry reg;
    const QString settings = reg.folder() + "/made/settings";
    const QByteArray folder = QFile::encodeName(settings);
    // The variable points two levels below a folder that exists, so the write has to make both
    // levels.
    qputenv("ORVANE_REGISTRY", folder);
    // With umask 0, any mode seen is exactly the one the code asked for. The old mask is restored
    // at once so later tests are unaffected.
    const mode_t old = ::umask(0);
    const qint32 status = setString(Hive::LocalMachine, Orvane, "DBIP", "10.0.0.2");
    ::umask(old);
    // Set back before the ASSERT, so a failure cannot leave the variable pointing at the made
    // folder.
    qputenv("ORVANE_REGISTRY", QFile::encodeName(reg.folder()));
    ASSERT_EQ(status, 0);
    for (const QString& made : {reg.folder() + "/made", settings}) {
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
        // 0755: only the owner writes; group and others may read and enter.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << made.toStdString();
    }
}

// A rewrite keeps every line it cannot read as it stands: a value with its
// closing quote missing, comments, a key line that cannot be read and the
// keys of another hive, with their lines.
TEST(Registry, KeepsWhatItCannotReadAsItStands)
{
    TempRegistry reg;
    reg.writeHive(Hive::LocalMachine,
                  "Windows Registry Editor Version 5.00\r\n\r\n"
                  "; written by hand\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n"
                  "\"DBType\"=\"1\"\r\n"
                  "\"DBIP\"=\"127.0.0.1\r\n"
                  "; the server's user\r\n"
                  "\"SQLUser\"=\"ORVUSER\"\r\n"
                  "\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                  "\"Elsewhere\"=\"1\"\r\n"
                  "\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Collector\r\n"
                  "\"Version\"=\"1.14.0\"\r\n");
    // The expected rewrite: CR LF becomes LF, a blank line now precedes the first key header,
    // DBType is gone, and Set follows the last line of its key. %1 is filled with the written
    // value by arg.
    const QByteArray kept = "Windows Registry Editor Version 5.00\n"
                            "\n"
                            "; written by hand\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\n"
                            "\"DBIP\"=\"127.0.0.1\n"
                            "; the server's user\n"
                            "\"SQLUser\"=\"ORVUSER\"\n"
                            "\"Set\"=\"%1\"\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Other]\n"
                            "\"Elsewhere\"=\"1\"\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Collector\n"
                            "\"Version\"=\"1.14.0\"\n"
                            "\n";

    ASSERT_EQ(deleteValue(Hive::LocalMachine, Orvane, "DBType"), Error::Success);
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane, "Set", "A"), Error::Success);
    EXPECT_EQ(reg.hiveText(Hive::LocalMachine), QString::fromLatin1(kept).arg("A").toUtf8());
    // Written again, the kept lines stay where they were.
    ASSERT_EQ(setString(Hive::LocalMachine, Orvane, "Set", "B"), Error::Success);
    EXPECT_EQ(reg.hiveText(Hive::LocalMachine), QString::fromLatin1(kept).arg("B").toUtf8());

    // Kept lines are not values. SQLUser, which follows them, still reads, but the DBIP line with
    // its missing quote gives nothing, and the header without its closing bracket makes no
    // Collector key.
    EXPECT_EQ(readString(Hive::LocalMachine, Orvane, "SQLUser"), "ORVUSER");
    EXPECT_EQ(readString(Hive::LocalMachine, Orvane, "DBIP"), std::nullopt);
    EXPECT_EQ(openKey(Hive::LocalMachine, Orvane + "\\Collector"), Error::FileNotFound);
}

TEST(Registry, ValuesAndKeysRoundTrip)
{
    TempRegistry reg;
    const QString deep = Orvane + "\\A\\B\\C";
    // Creating a deep key makes every key on its path, and each one can then be opened.
    ASSERT_EQ(createKey(Hive::Users, deep), Error::Success);
    for (const QString& path : {QString("Software"), Orvane, Orvane + "\\A", Orvane + "\\A\\B", deep})
        EXPECT_EQ(openKey(Hive::Users, path), Error::Success) << path.toStdString();

    ASSERT_EQ(setString(Hive::Users, deep, "Empty", ""), Error::Success);
    ASSERT_EQ(setString(Hive::Users, deep, "One", "1"), Error::Success);
    Key key;
    ASSERT_EQ(openKey(Hive::Users, deep, &key), Error::Success);
    // bytes gives the stored string with its terminating zero, so the empty string is one zero
    // byte and "1" is two bytes.
    EXPECT_EQ(key.value("Empty")->bytes(), QByteArray("\0", 1));
    EXPECT_EQ(key.value("One")->bytes(), QByteArray("1\0", 2));
    EXPECT_EQ(readString(Hive::Users, deep, "empty"), QString(""));

    // Names match without regard to case, so ONE removes One, and a second delete finds nothing
    // and returns FileNotFound.
    EXPECT_EQ(deleteValue(Hive::Users, deep, "ONE"), Error::Success);
    EXPECT_EQ(deleteValue(Hive::Users, deep, "One"), Error::FileNotFound);
    EXPECT_EQ(readString(Hive::Users, deep, "One"), std::nullopt);
    // Deleting A, matched from the lowercase a, removes everything below it as well.
    EXPECT_EQ(deleteKey(Hive::Users, Orvane + "\\a"), Error::Success);
    EXPECT_EQ(openKey(Hive::Users, deep), Error::FileNotFound);
    EXPECT_EQ(openKey(Hive::Users, Orvane + "\\A\\B"), Error::FileNotFound);
    EXPECT_EQ(openKey(Hive::Users, Orvane), Error::Success); // the key above stays
}

TEST(Registry, HivesLiveWhereTheEnvironmentSays)
{
    TempRegistry reg;
    // With the variable set, each hive is a file named by its short form inside that folder.
    EXPECT_EQ(hiveFile(Hive::CurrentUser), reg.folder() + "/HKCU.reg");
    EXPECT_EQ(hiveFile(Hive::DynData), reg.folder() + "/HKDD.reg");
    qunsetenv("ORVANE_REGISTRY"); // TempRegistry restores it
    // Without the variable, machine-wide hives use a fixed system folder, and per-user hives use a
    // path that here lands under reg.folder().
    EXPECT_EQ(hiveFile(Hive::LocalMachine), "/var/lib/orvane/registry/HKLM.reg");
    EXPECT_EQ(hiveFile(Hive::CurrentUser), reg.folder() + "/config/orvane/registry/HKCU.reg");
    // The first write there creates the missing folders and the file.
    ASSERT_EQ(setString(Hive::CurrentUser, "Software\\X", "V", "1"), Error::Success);
    EXPECT_TRUE(QFile::exists(reg.folder() + "/config/orvane/registry/HKCU.reg"));
}

TEST(Registry, FailsToWriteWhereNoHiveCanBe)
{
    TempRegistry reg;
    // A regular file named plain stands where a folder of the path must be, so no hive folder can
    // be made.
    writeFile(reg.folder() + "/plain", "x");
    qputenv("ORVANE_REGISTRY", QFile::encodeName(reg.folder() + "/plain/registry"));
    EXPECT_NE(setString(Hive::LocalMachine, Orvane, "V", "1"), Error::Success);
    EXPECT_NE(createKey(Hive::LocalMachine, Orvane), Error::Success);
    // Reading a hive that cannot exist is FileNotFound, not an I/O failure.
    EXPECT_EQ(openKey(Hive::LocalMachine, Orvane), Error::FileNotFound);
}

TEST(Registry, ImportsARegistryFile)
{
    // The import changes a value, deletes one with =-, adds one, deletes a key with a leading
    // minus, fills a key of another hive, and names an unknown hive, which does not stop the
    // import.
    const QString text = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n"
        "\"FeedOn\"=\"0\"\r\n"
        "\"Old\"=-\r\n"
        "\"Set\"=\"A\"\r\n"
        "\r\n"
        "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Page Setup]\r\n"
        "\"header\"=\"Caf\xC3\xA9\"\r\n"
        "\r\n"
        "[HKEY_NOWHERE\\Software]\r\n"
        "\"x\"=\"y\"\r\n");
    // The same text is imported once as UTF-8 and once as UTF-16 with a byte-order mark, and both
    // must give the same result.
    for (const bool utf16 : {false, true}) {
        TempRegistry reg;
        // The starting hive has values to change, delete and keep, and a key below Software\Gone
        // that deleting Gone must remove too.
        reg.writeHive(Hive::LocalMachine, "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\n"
                                          "\"FeedOn\"=\"1\"\n\"Old\"=\"x\"\n\"Kept\"=\"k\"\n\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Gone\\Below]\n\"V\"=\"1\"\n\n");
        const QString file = reg.folder() + "/import.reg";
        writeFile(file, utf16 ? utf16WithBom(text) : text.toUtf8());

        ASSERT_EQ(importFile(file), Error::Success) << utf16;
        EXPECT_EQ(reg.productValue("FeedOn"), "0");
        EXPECT_EQ(reg.productValue("Set"), "A");
        // The import does not name Kept, so merging leaves it as it was.
        EXPECT_EQ(reg.productValue("Kept"), "k");
        EXPECT_EQ(readString(Hive::LocalMachine, Orvane, "Old"), std::nullopt);
        EXPECT_EQ(openKey(Hive::LocalMachine, "Software\\Gone"), Error::FileNotFound);
        EXPECT_EQ(readString(Hive::CurrentUser, "Software\\Page Setup", "header"), QString::fromUtf8("Caf\xC3\xA9"));
    }

    TempRegistry reg;
    // A file without the editor's version header is refused as InvalidData, even though its lines
    // would parse.
    writeFile(reg.folder() + "/notes.txt", "[HKEY_LOCAL_MACHINE\\Software]\n\"x\"=\"y\"\n");
    EXPECT_EQ(importFile(reg.folder() + "/notes.txt"), Error::InvalidData);
    EXPECT_EQ(importFile(reg.folder() + "/none.reg"), Error::FileNotFound);
    // Neither failed import created anything: this fresh registry still has no Software key.
    EXPECT_EQ(openKey(Hive::LocalMachine, "Software"), Error::FileNotFound);
}

// Reading a file leaves the hives alone and gives what it sets, deletions left out.
TEST(Registry, ReadsARegistryFileWithoutMergingIt)
{
    TempRegistry reg;
    const QString file = reg.folder() + "/defaults.reg";
    writeFile(file, "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n"
                    "\"CipherKey\"=\"k\\\\\\\"y\"\r\n\"Old\"=-\r\n\r\n"
                    "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n\r\n"
                    "[HKEY_NOWHERE\\Software]\r\n\"x\"=\"y\"\r\n");
    QList<FileKey> keys;
    ASSERT_EQ(readFile(file, &keys), Error::Success);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].hive, Hive::LocalMachine);
    EXPECT_EQ(keys[0].path, Orvane);
    ASSERT_EQ(keys[0].values.size(), 1);
    EXPECT_EQ(keys[0].values[0].name, "CipherKey");
    EXPECT_EQ(keys[0].values[0].text, "k\\\"y");
    // The hives are untouched, so the product key has no CipherKey.
    EXPECT_EQ(reg.productValue("CipherKey"), "");

    writeFile(reg.folder() + "/notes.txt", "[HKEY_LOCAL_MACHINE\\Software]\n");
    EXPECT_EQ(readFile(reg.folder() + "/notes.txt", &keys), Error::InvalidData);
    EXPECT_EQ(readFile(reg.folder() + "/none.reg", &keys), Error::FileNotFound);
    // Root reads regardless of permission bits, so the AccessDenied check runs only for other
    // users. Making the file write-only for its owner makes it unreadable.
    if (::geteuid() != 0) {
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        EXPECT_EQ(readFile(file, &keys), Error::AccessDenied);
    }
}

// Run in child processes by the test below: writes values named PREFIX0 ..
// PREFIX(n-1) into one key as fast as it can.
TEST(RegistryWriterChild, DISABLED_WriteValues)
{
    const QString prefix = qEnvironmentVariable("ORVANE_TEST_WRITER_PREFIX");
    ASSERT_FALSE(prefix.isEmpty());
    // 40 values per child; the parent expects 80 in all.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(setString(Hive::LocalMachine, Orvane, prefix + QString::number(i), QString::number(i)),
                  Error::Success);
}

TEST(Registry, TwoProcessesWritingOneHiveLoseNothing)
{
    TempRegistry reg;
    QList<QProcess*> writers;
    for (const QString& prefix : {QString("A"), QString("B")}) {
        // Each child reruns this test binary with only the disabled writer test, and with its own
        // prefix, so the two children's names never collide.
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVANE_TEST_WRITER_PREFIX", prefix);
        p->setProcessEnvironment(env);
        // Merged output lets a failing child's messages be printed alongside its exit code.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=RegistryWriterChild.DISABLED_WriteValues"});
        writers.append(p);
    }
    for (QProcess* p : writers) {
        // -1 waits with no time limit.
        EXPECT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    Key key;
    ASSERT_EQ(openKey(Hive::LocalMachine, Orvane, &key), Error::Success);
    // A count of 80 means neither child's rewrite of the hive dropped values the other had
    // written.
    EXPECT_EQ(key.values().size(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(reg.productValue("A" + QString::number(i)), QString::number(i));
        EXPECT_EQ(reg.productValue("B" + QString::number(i)), QString::number(i));
    }
}
