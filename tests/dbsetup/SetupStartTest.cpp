/*
 * Tests prepareSetup, which copies the secret settings from an installation's Defaults.reg into
 * the product registry, and setupFolders, the list of folders the setup writes. prepareSetup only
 * fills values that are absent or empty. It refuses with one exact message, and leaves the
 * registry and cron folders empty, when the defaults file is missing, lacks a value or cannot be
 * read, or when any setup folder cannot be written. TestInstallation supplies a temporary root
 * with registry, cron and Collector folders. ScopedEnv and ScopedUmask change the environment or
 * the umask only for the scope they live in.
 */
#include "dbsetup/SetupStart.h"

#include "shared/modReg.h"
#include "support/FileMode.h"
#include "support/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace DbSetup;

namespace {

// The four settings each TestInstallation here writes into its Defaults.reg; the tests compare
// registry values against these pairs.
const QList<QPair<QString, QString>> Secrets = {{"DefaultSQLPass", "quilfern"}, {"Default3PTPass", "brindlow"}, {"DefaultAdminPass", "Adm1n-first"}, {"CipherKey", "Key+of;the\\suite"}};

// Lists every name in the folder, hidden ones included, without "." and "..", so an empty list
// shows that nothing at all was written there.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(SetupStart, WritesTheSecretSettingsOnlyWhereMissing)
{
    // The registry starts with a non-empty CipherKey and an empty DefaultAdminPass, while the
    // other two secrets are absent.
    TestInstallation install(Secrets);
    install.registry().setProductValue("CipherKey", "Key-already-in-use");
    // An empty value counts as missing: it is replaced by the defaults' "Adm1n-first", while the
    // non-empty CipherKey survives.
    install.registry().setProductValue("DefaultAdminPass", "");
    QString error;
    ASSERT_TRUE(prepareSetup(install.root(), &error)) << error.toStdString();
    EXPECT_EQ(install.registry().productValue("CipherKey"), "Key-already-in-use");
    EXPECT_EQ(install.registry().productValue("DefaultSQLPass"), "quilfern");
    EXPECT_EQ(install.registry().productValue("Default3PTPass"), "brindlow");
    EXPECT_EQ(install.registry().productValue("DefaultAdminPass"), "Adm1n-first");

    // A second start replaces nothing, even when Defaults.reg changed.
    install.writeDefaults({{"DefaultSQLPass", "other"}, {"Default3PTPass", "other"}, {"DefaultAdminPass", "other"}, {"CipherKey", "other"}});
    // The defaults now say "other" everywhere, yet every value written by the first start stays.
    ASSERT_TRUE(prepareSetup(install.root(), &error)) << error.toStdString();
    EXPECT_EQ(install.registry().productValue("DefaultSQLPass"), "quilfern");
    EXPECT_EQ(install.registry().productValue("CipherKey"), "Key-already-in-use");
}

TEST(SetupStart, AMissingOrIncompleteDefaultsFileWritesNothing)
{
    TestInstallation install(Secrets);
    const QString defaults = install.root("Defaults.reg");
    // Each case spoils a freshly written defaults file in one way and gives the whole message
    // expected for it; why labels any failure.
    const struct {
        const char* why;
        std::function<void()> spoil;
        QString message;
    } cases[] = {
        {"missing", [&] { QFile::remove(defaults); },
         "The installation's default settings " + defaults + " are missing."},
        {"no value", [&] { install.writeDefaults(Secrets.mid(0, 3)); },
         "The installation's default settings " + defaults + " hold no value CipherKey."},
        {"not a registry file", [&] {
             // Plain key=value text is not in registry-file form, so the file exists but its
             // values cannot be read.
             QFile file(defaults);
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write("DefaultSQLPass=quilfern\n");
         },
         "The installation's default settings " + defaults + " cannot be read."},
    };
    // A full defaults file is written before every spoil, so each case breaks exactly one thing.
    for (const auto& c : cases) {
        install.writeDefaults(Secrets);
        c.spoil();
        QString error;
        EXPECT_FALSE(prepareSetup(install.root(), &error)) << c.why;
        EXPECT_EQ(error, c.message) << c.why;
        // Nothing may be written to the registry even when most of the secrets could have been
        // read.
        EXPECT_EQ(entries(install.registry().folder()), QStringList()) << c.why;
    }
    // Root reads a file whatever its permissions, so the unreadable-file case only proves
    // something without root.
    if (::geteuid() != 0) {
        install.writeDefaults(Secrets);
        // Owner write alone, with no read bit, makes the file present but unreadable.
        QFile::setPermissions(defaults, QFileDevice::WriteOwner);
        QString error;
        EXPECT_FALSE(prepareSetup(install.root(), &error));
        EXPECT_EQ(error, "The installation's default settings " + defaults + " cannot be read.");
    }
}

// Each folder the setup writes, in turn below a plain file, where no one
// (root neither) can make it: the root message names it, and nothing is
// written anywhere.
TEST(SetupStart, AnUnwritableFolderAsksForRootAndWritesNothing)
{
    // Two cases point an environment variable at the impossible folder. The third swaps the
    // Collector folder for a link to the plain file.
    const struct {
        const char* variable; // nullptr: the collector's folder of the pid-file backend
    } cases[] = {{"ORVANE_REGISTRY"}, {"ORVANE_CRON_DIR"}, {nullptr}};
    for (const auto& c : cases) {
        TestInstallation install(Secrets);
        QFile plain(install.root("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString folder = install.root("plain/folder");
        std::optional<ScopedEnv> env;
        if (c.variable) {
            env.emplace(c.variable, QFile::encodeName(folder));
        } else {
            // Collector is removed and linked to the plain file, so the path exists but is not a
            // folder.
            ASSERT_TRUE(QDir(install.root("Collector")).removeRecursively());
            ASSERT_TRUE(QFile::link(install.root("plain"), install.root("Collector")));
        }
        // The message names the variable's folder itself, but for the collector it names the link
        // path, not the plain file it points to.
        const QString named = c.variable ? folder : install.root("Collector");
        QString error;
        EXPECT_FALSE(prepareSetup(install.root(), &error)) << named.toStdString();
        EXPECT_EQ(error, "The Orvane setup must be run as root: it cannot write " + named + ".");
        // Whichever folder fails, neither the registry nor the cron folder gets anything, so no
        // folder is written before all have been checked.
        EXPECT_EQ(entries(install.registry().folder()), QStringList()) << named.toStdString();
        EXPECT_EQ(entries(install.cron()), QStringList()) << named.toStdString();
    }

    // Without root, a folder without write permission.
    if (::geteuid() == 0)
        return;
    TestInstallation install(Secrets);
    // Read and search but no write for the owner: only root could still write into cron.
    ASSERT_TRUE(QFile::setPermissions(install.cron(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    EXPECT_FALSE(prepareSetup(install.root(), &error));
    EXPECT_EQ(error, runAsRootText(install.cron()));
    EXPECT_EQ(entries(install.registry().folder()), QStringList());
    QFile::setPermissions(install.cron(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A settings folder of its own, not there yet, under umask 000: the setup
// makes it and the folders above it for their owner to write alone, so no
// other user can replace the hives root's collector and tasks read.
TEST(SetupStart, TheSettingsFolderIsNeverWritableByOthers)
{
    // The settings folder and its parent etc do not exist yet, and the space in the name is kept
    // as part of the path.
    TestInstallation install(Secrets);
    QTemporaryDir place;
    const QString settings = place.filePath("etc/orvane settings");
    const ScopedEnv registry("ORVANE_REGISTRY", QFile::encodeName(settings));
    // Under umask 000, a folder created with the usual 0777 would be writable by everyone; the
    // expected 0755 shows the setup sets the mode itself.
    const ScopedUmask open(0000);
    QString error;
    ASSERT_TRUE(prepareSetup(install.root(), &error)) << error.toStdString();
    // readProductValue finds the secret through ORVANE_REGISTRY, so it was written into the newly
    // made folder.
    EXPECT_EQ(readProductValue("DefaultSQLPass"), "quilfern");
    EXPECT_EQ(fileMode(place.filePath("etc")), 0755);
    EXPECT_EQ(fileMode(settings), 0755);
}

TEST(SetupStart, TheServiceFolderFollowsTheBackend)
{
    TestInstallation install(Secrets);
    // With no backend named, the list ends with the installation's Collector folder.
    EXPECT_EQ(setupFolders(install.root()).last(), install.root("Collector"));
    const ScopedEnv backend("ORVANE_SERVICE_BACKEND", QByteArray("systemd"));
    // With the systemd backend the list is exactly three folders: registry, cron and units, with
    // no Collector.
    EXPECT_EQ(setupFolders(install.root()), QStringList({install.registry().folder(), install.cron(), install.units()}));
}

} // namespace

namespace {

// The Defaults.reg the installation lays out holds every secret setting.
TEST(SetupStart, TheShippedDefaultsHoldEverySecret)
{
    // An installation with no secrets of its own, whose Defaults.reg is swapped for the one in the
    // source tree.
    TestInstallation install({});
    QFile::remove(install.root("Defaults.reg"));
    ASSERT_TRUE(QFile::copy(ORVANE_SOURCE_DIR "/dbsetup/Defaults.reg", install.root("Defaults.reg")));
    QString error;
    ASSERT_TRUE(prepareSetup(install.root(), &error)) << error.toStdString();
    EXPECT_EQ(install.registry().productValue("DefaultSQLPass"), "quilfern");
    EXPECT_EQ(install.registry().productValue("Default3PTPass"), "brindlow");
    // Checks every setting in SecretSettings, not only the two compared by value above; a failure
    // prints the setting's number.
    for (const Setting secret : SecretSettings)
        EXPECT_FALSE(install.registry().productValue(Settings::name(secret)).isEmpty()) << int(secret);

    // The account cipher's key: 19 letters and digits with one "+".
    const QString key = install.registry().productValue("CipherKey");
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+]{19}$").match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(key.count('+'), 1) << key.toStdString();

    // An installation that has a key keeps it, whatever its form.
    TestInstallation older({});
    QFile::remove(older.root("Defaults.reg"));
    ASSERT_TRUE(QFile::copy(ORVANE_SOURCE_DIR "/dbsetup/Defaults.reg", older.root("Defaults.reg")));
    // This key has a "-" and 23 characters, so it would fail the shipped key's pattern above, yet
    // it is kept unchanged.
    older.registry().setProductValue("CipherKey", "Orv+Cipher-7Qm2Lx9Vt4Kd");
    ASSERT_TRUE(prepareSetup(older.root(), &error)) << error.toStdString();
    EXPECT_EQ(older.registry().productValue("CipherKey"), "Orv+Cipher-7Qm2Lx9Vt4Kd");
}

} // namespace
