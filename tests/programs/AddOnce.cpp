// One add of the reports tool, through the function its window calls, in a
// process of its own, so a test can run two users' adds at the same moment.
// The database is the one the registry (ORVANE_REGISTRY) names; the user
// holds every right.
//   orvane_test_add import <file> | number <number> | group <name>
//                  | usergroup <name> | account <name> | layout <name> | site <name>
//                  [<seconds to wait for another user's save>]
// Prints what the user would be told, as one line ("Done", "NameTaken",
// "Saved 2", "added 3, skipped 0" ...), and exits 0; 1 with the reason on
// standard error when the add failed; 2 on a bad call or no database.
#include "reports/common/Session.h"
#include "reports/options/AddressBook.h"
#include "reports/options/ExtensionGroups.h"
#include "reports/sites/FieldLayoutEditor.h"
#include "reports/sites/SiteService.h"
#include "reports/users/RightsList.h"
#include "reports/users/UserAccounts.h"
#include "reports/users/UserGroups.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

using namespace Reports;

namespace {

struct Told {
    bool failed = false;
    QString text;
};

Told told(bool failed, const QString& text)
{
    return {failed, text};
}

Session everyRight()
{
    Session session;
    session.LoggedInUser = QStringLiteral("Adder");
    session.AccessRights = Rights(QString(RightsList::Count, QLatin1Char('1')));
    return session;
}

// Each add, by the first argument; the second is its value.
const std::map<QString, std::function<Told(const QString&, QString*)>> Adds = {
    {QStringLiteral("import"),
     [](const QString& path, QString* error) {
         AddressBook::ImportPlan plan;
         const bool done = AddressBook::import(DbConnection, path, &plan, error);
         return told(!done, QStringLiteral("added %1, skipped %2").arg(plan.rows.size()).arg(plan.skipped()));
     }},
    {QStringLiteral("number"),
     [](const QString& number, QString* error) {
         const AddressBook::Outcome outcome = AddressBook::add(QStringLiteral("Reception"), number, error);
         return told(outcome == AddressBook::Outcome::Failed,
                     outcome == AddressBook::Outcome::InUse ? AddressBook::InUseMessage : QStringLiteral("Done"));
     }},
    {QStringLiteral("group"),
     [](const QString& name, QString* error) {
         const ExtensionGroups::Outcome outcome = ExtensionGroups::addGroup(name, error);
         return told(outcome == ExtensionGroups::Outcome::Failed,
                     outcome == ExtensionGroups::Outcome::NameTaken ? ExtensionGroups::NameTakenMessage
                                                                    : QStringLiteral("Done"));
     }},
    {QStringLiteral("usergroup"),
     [](const QString& name, QString* error) {
         const Session session = everyRight();
         const UserGroups::Outcome outcome =
             UserGroups(session).add(name, QString(RightsList::Count, QLatin1Char('0')), error);
         return told(outcome != UserGroups::Outcome::Done && outcome != UserGroups::Outcome::AlreadyExists,
                     outcome == UserGroups::Outcome::AlreadyExists ? QStringLiteral("AlreadyExists")
                                                                   : QStringLiteral("Done"));
     }},
    {QStringLiteral("account"),
     [](const QString& name, QString* error) {
         const Session session = everyRight();
         const AccountInput input{name, QStringLiteral("secret"), QStringLiteral("a@b"), QString(),
                                  QString(RightsList::Count, QLatin1Char('0'))};
         const UserAccounts::Outcome outcome = UserAccounts(session).add(input, error);
         return told(outcome != UserAccounts::Outcome::Done && outcome != UserAccounts::Outcome::UsernameTaken,
                     outcome == UserAccounts::Outcome::UsernameTaken ? QStringLiteral("UsernameTaken")
                                                                     : QStringLiteral("Done"));
     }},
    {QStringLiteral("layout"),
     [](const QString& name, QString* error) {
         FieldLayoutEditor editor;
         editor.startNewLayout();
         editor.setName(name);
         editor.setStart(1, QStringLiteral("1"));
         editor.setFinish(1, QStringLiteral("9"));
         // The editor opens the shared connection for its save, as in the window.
         CloseDatabase();
         const FieldLayoutEditor::Result result = editor.save(QStringLiteral("Adder"));
         if (result.done)
             return told(false, QStringLiteral("Done"));
         *error = result.message;
         return told(!result.message.contains(QStringLiteral("is stored already")), result.message);
     }},
    {QStringLiteral("site"),
     [](const QString& name, QString* error) {
         SitePanel panel;
         panel.Name = name;
         panel.SwitchIP = QStringLiteral("10.0.0.1");
         panel.SwitchPort = QStringLiteral("1752");
         panel.Mapping = QStringLiteral("Mitel 3300");
         panel.System = QStringLiteral("None");
         int id = 0;
         const SiteService::SaveOutcome outcome = SiteService::add(panel, &id, error);
         return told(outcome == SiteService::SaveOutcome::Failed,
                     outcome == SiteService::SaveOutcome::AtLimit ? SiteService::TooManySitesText
                                                                  : QStringLiteral("Saved %1").arg(id));
     }},
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto add = argc == 3 || argc == 4 ? Adds.find(QString::fromLocal8Bit(argv[1])) : Adds.end();
    if (add == Adds.end()) {
        std::fprintf(stderr,
                     "usage: orvane_test_add import|number|group|usergroup|account|layout|site <value> [<seconds>]\n");
        return 2;
    }
    if (argc == 4)
        LockedSave::setWaitSeconds(QByteArray(argv[3]).toInt());
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const Told result = add->second(QString::fromLocal8Bit(argv[2]), &error);
    CloseDatabase();
    if (result.failed) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.text));
    return 0;
}
