#include "reports/costing/Form17.h"
#include "reports/costing/Form19.h"
#include "reports/users/PermissionEditor.h"
#include "reports/users/UserAccounts.h"
#include "reports/users/UserAccountsPage.h"
#include "reports/users/UserGroups.h"
#include "shared/Recordset.h"
#include "support/KeptTables.h"
#include "support/OpeningStatements.h"
#include "support/OptionsWindowDb.h"
#include "support/RelayedWindows.h"
#include "support/Screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace Reports;

// Windows whose list (or form) could not be read as they opened, on both
// real servers: the load fails, the server stopped or the read cut by a
// relay; the window says so at once, in one box; once the server answers
// again, its save keeps every row stored before, or is refused and says so.
namespace {

// A loopback address where no server listens: a stopped server.
const QString StoppedServer = QStringLiteral("127.0.0.3");

const QString GroupName = QStringLiteral("H16 night shift");
const QString GroupRights = QString("1101").leftJustified(42, '1');
const QString AccountName = QStringLiteral("H16 ann");
const QString AccountRights = QString("111011").leftJustified(42, '0');

struct WindowCase {
    const char* name;
    // The load's read cut by the relay at this statement; none: the server is stopped.
    const char* cutAt;
    // The window as it is opened before its read, the server answering (none: opened by the read).
    std::function<QWidget*()> before;
    // The read that fails; the window it opens.
    std::function<QWidget*(QWidget*)> load;
    QString unread; // a part of the one message at opening
    // The save, the server answering again.
    std::function<void(QWidget*)> save;
    QString said; // a part of the save's last message
};

class UnreadListsDb : public OptionsWindowDb {
protected:
    void SetUp() override
    {
        OptionsWindowDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(OpenDatabase());
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(m_kept.empty());
        Recordset sql(DbConnection);
        for (const char* insert :
             {"INSERT INTO tblcosts (Number, Cost, CostID) VALUES ('01', '3.00', '99'), ('07', '10.00', '99'), "
              "('Default', '5.00', '21')",
              "INSERT INTO tblcostmap (Carrier, Package, CostID) VALUES ('020', 'L', '1'), ('0161', 'N', '1')",
              "INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('2001', 'Reception'), ('2002', 'Stores')"})
            ASSERT_TRUE(sql.execute(insert)) << sql.lastError().toStdString();
        QString error;
        ASSERT_EQ(UserGroups(m_session).add(GroupName, GroupRights, &error), UserGroups::Outcome::Done);
        ASSERT_EQ(UserAccounts(m_session).add({AccountName, "Ann1", "ann@x", {}, AccountRights}, &error),
                  UserAccounts::Outcome::Done);
        clearAudit();
        CloseDatabase();
        m_registry.setProductValue("Billing", "S");
    }

    void TearDown() override
    {
        unloadAll();
        if (OpenDatabase()) {
            EXPECT_TRUE(m_kept.putBack());
            CloseDatabase();
        }
        OptionsWindowDb::TearDown();
    }

    // What is stored of every list the windows save, and Billing.
    QStringList storedLists()
    {
        QStringList rows;
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        for (const char* select : {"SELECT Number, Cost, CostID FROM tblcosts", "SELECT Carrier, Package FROM tblcostmap",
                                   "SELECT ExtensionNo, Name FROM tblextensions"}) {
            EXPECT_TRUE(rs.open(QLatin1String(select))) << rs.lastError().toStdString();
            for (; !rs.eof(); rs.moveNext()) {
                QStringList fields;
                for (int i = 0; i < rs.fieldNames().size(); ++i)
                    fields << rs.field(i);
                rows << QString(select).split(' ').last() + ": " + fields.join(' ');
            }
        }
        std::sort(rows.begin(), rows.end());
        rows << "group: " + groupRights(GroupName).value_or("none") << "account: " + stored(AccountName).rights;
        rows << "Billing: " + m_registry.productValue("Billing");
        CloseDatabase();
        return rows;
    }

    template <class T = QWidget>
    static T* child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // Selects the row of the options window's list whose first column is text.
    static void select(QWidget* window, const char* list, const QString& text)
    {
        auto* view = child<QTreeWidget>(window, list);
        const QList<QTreeWidgetItem*> found = view->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        view->setCurrentItem(found.first());
    }
    static void press(QWidget* window, const char* button) { child<QPushButton>(window, button)->click(); }

    // Opens the window with its read failing, then saves it with the server answering again.
    void failReadThenSave(const WindowCase& c)
    {
        MessageBox::clearScript();
        RelayedWindows relayed(GetParam());
        QWidget* window = c.before ? c.before() : nullptr;
        ASSERT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().first().text.toStdString();
        if (c.cutAt)
            relayed.relay().arm(CuttingRelay::Cut::BeforeStatement, c.cutAt, 1);
        else
            DBIP = StoppedServer;
        window = c.load(window);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(MessageBox::shown()[0].text.startsWith(c.unread)) << MessageBox::shown()[0].text.toStdString();
        if (c.cutAt) {
            EXPECT_EQ(relayed.relay().cuts(), 1);
        }
        saveScreenshot(window, QStringLiteral("unread-%1-%2").arg(QString(c.name).replace(' ', '-'), GetParam()));

        DBIP = QStringLiteral("127.0.0.2"); // the server answers again, through the relay
        MessageBox::clearScript();
        c.save(window);
        ASSERT_FALSE(MessageBox::shown().isEmpty());
        EXPECT_TRUE(MessageBox::shown().last().text.contains(c.said)) << MessageBox::shown().last().text.toStdString();
    }

    KeptTables m_kept{{"tblcosts", "tblcostmap", "tblextensions"}};
};

TEST_P(UnreadListsDb, NoWindowShowsAFailedReadAsEmptyOrSavesOverIt)
{
    const auto options = [this]() -> QWidget* { return open(); };
    const WindowCase cases[] = {
        {"call costings", nullptr, nullptr, [this](QWidget*) -> QWidget* { return showWindow<Form17>(m_session); },
         "Could not be read from the database: the call costings.",
         [](QWidget* w) {
             child<QLineEdit>(w, "Text1")->setText("5");
             child<QRadioButton>(w, "Option1")->setChecked(true);
             press(w, "Command2");
         },
         Form17::NotReadNotSaved},
        {"cost mappings", "tblcostmap", nullptr, [this](QWidget*) -> QWidget* { return showWindow<Form19>(m_session); },
         "Could not be read from the database: the cost map.", [](QWidget* w) { press(w, "Command2"); },
         Form19::NotReadNotSaved},
        {"user group edit", "tblusergroups", options,
         [](QWidget* w) {
             select(w, "ListView6", GroupName);
             press(w, "Command33");
             return w;
         },
         UserAccountsPage::GroupRightsNotRead, [](QWidget* w) { press(w, "Command35"); },
         UserAccountsPage::GroupRightsNotSaved},
        {"permission editor", "tblusers", options,
         [](QWidget* w) {
             select(w, "ListView2", AccountName);
             press(w, "Command14"); // hidden: no path of the window leads here
             return w;
         },
         PermissionEditor::RightsNotRead, [](QWidget* w) { press(w, "Command15"); }, PermissionEditor::RightsNotSaved},
        {"options", nullptr, nullptr, [this](QWidget*) -> QWidget* { return showWindow<Form2>(m_session); },
         "Could not be read from the database: the site count, the extension list, the address book, the user "
         "accounts, the user groups and the extension groups.",
         [](QWidget* w) { press(w, "Command1"); },
         "- the extension list (tblextensions): it could not be read when the window opened, so it was left as it "
         "is"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storedLists();
        failReadThenSave(c);
        unloadAll();
        EXPECT_EQ(storedLists(), before);
    }
}

// Options on a server that stops answering, held through the relay: as the
// shared connection opens (once connected), or at the extension list's read.
// The window opens within the windows' limits with its one box saying so,
// and shows the lists once the server answers again.
TEST_P(UnreadListsDb, OptionsOnASilentServerSaysSoAndShowsTheListsOnceItAnswers)
{
    const ShortWindowLimits limits(2);
    RelayedWindows relayed(GetParam());
    m_registry.setProductValue("DBIP", "127.0.0.2"); // the control run's connection passes the relay too
    const std::pair<const char*, std::function<void()>> holds[] = {
        {"the opening", [&] { ASSERT_FALSE(OpeningStatements::holdLast(relayed.relay()).isEmpty()); }},
        {"the extension list's read", [&] { relayed.relay().arm(CuttingRelay::Cut::AnswerHeld, "tblextensions", 1); }},
    };
    for (const auto& [what, hold] : holds) {
        SCOPED_TRACE(what);
        MessageBox::clearScript();
        hold();
        QWidget* window = showWindow<Form2>(m_session);
        EXPECT_EQ(relayed.relay().cuts(), 1);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        const QString said = MessageBox::shown().first().text;
        EXPECT_TRUE(said.startsWith("Could not be read from the database: ")) << said.toStdString();
        EXPECT_TRUE(said.contains("The database server 127.0.0.2 did not answer")) << said.toStdString();
        EXPECT_TRUE(window->isVisible());
        unloadAll();

        MessageBox::clearScript();
        window = showWindow<Form2>(m_session);
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().first().text.toStdString();
        select(window, "ListView1", "2001");
        unloadAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, UnreadListsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
