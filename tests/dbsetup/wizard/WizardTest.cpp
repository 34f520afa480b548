/*
 * Drives the wizard pages without a database server. Each test either starts the whole wizard with
 * startWizard, which first runs the setup start, or opens one page with Forms::Show. It then sets
 * widgets by object name and clicks Command1, the Next button on every page. page<T>() returns the
 * open page of a type or null, so each test checks which page follows and what landed in
 * SetupChoices. Loops call TearDown after each case so the next case opens fresh pages. One test
 * also checks each page's layout and can save pictures.
 */
#include "dbsetup/SetupStart.h"
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/Form11.h"
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/Form3.h"
#include "dbsetup/wizard/Form4.h"
#include "dbsetup/wizard/Form5.h"
#include "dbsetup/wizard/Form6.h"
#include "dbsetup/wizard/Form7.h"
#include "dbsetup/wizard/Form8.h"
#include "dbsetup/wizard/WizardProgram.h"
#include "shared/PbxModels.h"
#include "shared/modReg.h"
#include "support/LayoutCheck.h"
#include "support/WizardPages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

using namespace DbSetup;

namespace {

using Wizard = WizardPagesTest;

// Sets the text at once without key events, so no typing-time input rules run. The ASSERT leaves
// only this helper, not the test, when the box is missing.
void type(QWidget* page, const char* name, const QString& text)
{
    auto* box = page->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    box->setText(text);
}

void choose(QWidget* page, const char* name, const QString& entry)
{
    auto* list = page->findChild<QComboBox*>(QLatin1String(name));
    ASSERT_NE(list, nullptr) << name;
    // findText gives -1 for an entry the list lacks, and index -1 leaves nothing selected.
    list->setCurrentIndex(list->findText(entry));
}

bool nextEnabled(QWidget* page)
{
    return page->findChild<QAbstractButton*>("Command1")->isEnabled();
}

TEST_F(Wizard, StartsAtTheWelcomePageThatCannotBeClosed)
{
    ASSERT_TRUE(startWizard());
    Form3* welcome = page<Form3>();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), "Orvane Suite - Database Setup");
    EXPECT_EQ(welcome->size(), QSize(498, 368));
    EXPECT_FALSE(welcome->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(welcome->windowFlags() & Qt::WindowMinimizeButtonHint);
    // close() returns false when the page ignores the close event; settle then lets any pending
    // events run before the forms are counted.
    EXPECT_FALSE(welcome->close()) << "a close from the window manager is refused";
    settle();
    EXPECT_EQ(Forms::loaded(), QStringList{"Form3"});
    // On the welcome page the Exit button is shown but disabled.
    EXPECT_FALSE(welcome->findChild<QAbstractButton*>("Command2")->isEnabled());
    EXPECT_EQ(welcome->findChild<QAbstractButton*>("Command2")->text(), "Exit");
    // startWizard has run the setup start, so the fixture's cipher key is already in the registry.
    EXPECT_EQ(m_install.registry().productValue("CipherKey"), "Key+of;the-suite");
}

TEST_F(Wizard, WithoutRootNothingOpensAndNothingIsWritten)
{
    QFile plain(m_install.root("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The cron folder would have to go below a plain file, which no one can create.
    const ScopedEnv cron("ORVANE_CRON_DIR", QFile::encodeName(m_install.root("plain/cron")));
    EXPECT_FALSE(startWizard());
    EXPECT_TRUE(Forms::loaded().isEmpty());
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).text, runAsRootText(m_install.root("plain/cron")));
    // CipherKey stays empty, so the refused start wrote no secrets.
    EXPECT_EQ(m_install.registry().productValue("CipherKey"), "");
}

TEST_F(Wizard, OnlyVersion180LeadsToTheUpgradePage)
{
    const struct {
        const char* version; // nullptr: no value
        bool upgrade;
    } cases[] = {{"1.8.0", true}, {"1.8", false}, {"1.8.0 ", false}, {"1.14.0", false}, {nullptr, false}};
    for (const auto& c : cases) {
        // The version is read from the Reports product key, so the case without a value deletes it
        // there.
        if (c.version)
            m_install.registry().setProductValue("Version", c.version, "Reports");
        else
            Registry::deleteValue(Registry::Hive::LocalMachine, productKeyPath("Reports"), "Version");
        Forms::Show<Form3>();
        click(page<Form3>(), "Command1");
        EXPECT_EQ(page<Form3>(), nullptr);
        EXPECT_EQ(page<Form11>() != nullptr, c.upgrade) << (c.version ? c.version : "none");
        EXPECT_EQ(page<Form4>() != nullptr, !c.upgrade) << (c.version ? c.version : "none");
        if (c.upgrade) {
            // The upgrade page shows 1.8.0 as "1.8".
            EXPECT_EQ(page<Form11>()->findChild<QLabel*>("Label3")->text(), "1.8");
        }
        TearDown();
    }
}

TEST_F(Wizard, EveryServerEnablesNextPostgreSqlToo)
{
    const struct {
        QStringList clicks;
        SqlDialect::Server server;
    } cases[] = {{{"Option3"}, SqlDialect::Server::PostgreSql},
                 {{"Option1", "Option3"}, SqlDialect::Server::PostgreSql},
                 {{"Option2"}, SqlDialect::Server::SqlServer},
                 {{"Option1"}, SqlDialect::Server::MySql}};
    for (const auto& c : cases) {
        Form4* server = Forms::Show<Form4>();
        // Next stays disabled until a server option is chosen.
        EXPECT_FALSE(nextEnabled(server));
        for (const QString& option : c.clicks)
            click(server, option.toLatin1().constData());
        EXPECT_TRUE(nextEnabled(server)) << c.clicks.join(",").toStdString();
        click(server, "Command1");
        EXPECT_EQ(wizardChoices().DBType, c.server) << c.clicks.join(",").toStdString();
        EXPECT_NE(page<Form5>(), nullptr);
        TearDown();
    }
    // A click on a logo selects its option.
    Form4* server = Forms::Show<Form4>();
    QWidget* logo = server->findChild<QWidget*>("Image5");
    // Only a release event is sent at (5, 5) on Image5, and that alone selects Option3.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), logo->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(logo, &release);
    EXPECT_TRUE(server->findChild<QRadioButton*>("Option3")->isChecked());
    EXPECT_TRUE(nextEnabled(server));
}

TEST_F(Wizard, RemoteAddressesMustBeDottedAddresses)
{
    const struct {
        const char* address;
        bool passes;
    } cases[] = {{"1..2.3", true}, {"10.0.0.5", true}, {"256.1.1.1", false}, {"1.2.3", false}, {".1.2.3", false}, {"1.2.3.4.", false}, {"", false}, {"a.b.c.d", false}};
    for (const auto& c : cases) {
        Form5* connection = Forms::Show<Form5>();
        EXPECT_FALSE(nextEnabled(connection));
        click(connection, "Option2");
        // Option2 shows Frame2, the remote-server fields, and hides Frame1.
        EXPECT_TRUE(connection->findChild<QWidget*>("Frame2")->isVisible());
        EXPECT_FALSE(connection->findChild<QWidget*>("Frame1")->isVisible());
        type(connection, "Text3", "admin");
        type(connection, "Text4", "secret");
        type(connection, "Text5", c.address);
        click(connection, "Command1");
        if (c.passes) {
            EXPECT_EQ(page<Form5>(), nullptr) << c.address;
            EXPECT_EQ(wizardChoices().DBIP, c.address);
            EXPECT_EQ(wizardChoices().AdminUser, "admin");
            EXPECT_EQ(wizardChoices().AdminPass, "secret");
        } else {
            ASSERT_NE(page<Form5>(), nullptr) << c.address;
            // A refused address keeps the page open and shows Label8.
            EXPECT_TRUE(connection->findChild<QLabel*>("Label8")->isVisible()) << c.address;
            EXPECT_EQ(page<Form6>(), nullptr);
        }
        TearDown();
    }
}

// One pass through the pages from the connection page to the ready page. local picks the local
// server over a remote address, and ip picks the IP link over the serial one.
struct ChainCase {
    const char* name;
    bool local;
    bool ip;
    QStringList serial; // the five list entries chosen; empty: none
    // Index into codes and mappings below, and one less than the model page's option number.
    int model;          // 0 .. 4
    // custom picks the account page's Option2, and user and password are then typed into it.
    bool custom;
    QString user;
    QString password;
};

// The pages from the server page to the ready page, for each link, model
// and account; the answers land in SetupChoices as tabled.
TEST_F(Wizard, TheChainFillsTheChoices)
{
    // Cases cover local and remote servers, the IP link and serial links with and without chosen
    // entries, all five models, and custom accounts, one of them with empty texts.
    const ChainCase cases[] = {
        {"ip-3300-default", true, true, {}, 0, false, {}, {}},
        {"serial-none-samsung-custom-default-values", false, false, {}, 1, true, "ORVUSER", "quilfern"},
        {"serial-avaya-custom", true, false, {"14", "921600", "S", "5", "1.5"}, 2, true, "sales", "pw;1"},
        {"ip-5000-default", false, true, {}, 3, false, {}, {}},
        {"ip-custom-mapping", true, true, {}, 4, true, "", ""},
    };
    m_install.registry().setProductValue("DefaultSQLPass", "quilfern"); // as the start writes it
    // The system code and switch mapping that each model index must yield.
    const char* codes[] = {"1", "2", "3", "4", "C"};
    const char* mappings[] = {"Mitel 3300", "Samsung OfficeServ 7200", "Avaya V7", "Mitel 5000", "Custom"};
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        wizardChoices() = SetupChoices{};
        Form5* connection = Forms::Show<Form5>();
        if (c.local) {
            click(connection, "Option1");
            type(connection, "Text1", "root");
            type(connection, "Text2", "rootpw");
        } else {
            click(connection, "Option2");
            type(connection, "Text3", "sa");
            type(connection, "Text4", "sapw");
            type(connection, "Text5", "192.168.0.9");
        }
        click(connection, "Command1");

        Form6* link = page<Form6>();
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(nextEnabled(link));
        // Option2 is the IP link with its address and port boxes; Option1 is the serial link with
        // its Combo lists.
        click(link, c.ip ? "Option2" : "Option1");
        if (c.ip) {
            type(link, "Text1", "10.1.2.3");
            type(link, "Text2", "1752");
        } else {
            // Entry i goes into Combo(i+1): port, baud, parity, bits and stop, in that order.
            for (qsizetype i = 0; i < c.serial.size(); ++i)
                choose(link, QString("Combo%1").arg(i + 1).toLatin1().constData(), c.serial[i]);
        }
        click(link, "Command1");

        Form7* model = page<Form7>();
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(nextEnabled(model));
        click(model, QString("Option%1").arg(c.model + 1).toLatin1().constData());
        click(model, "Command1");

        Form12* account = page<Form12>();
        ASSERT_NE(account, nullptr);
        // The account page's Next is enabled at once, but Text1 stays disabled until Option2 asks
        // for another account.
        EXPECT_TRUE(nextEnabled(account));
        EXPECT_FALSE(account->findChild<QWidget*>("Text1")->isEnabled());
        if (c.custom) {
            click(account, "Option2");
            EXPECT_TRUE(account->findChild<QWidget*>("Text1")->isEnabled());
            type(account, "Text1", c.user);
            type(account, "Text2", c.password);
        }
        click(account, "Command1");
        ASSERT_NE(page<Form8>(), nullptr);

        const SetupChoices& s = wizardChoices();
        EXPECT_EQ(s.DBIP, c.local ? "127.0.0.1" : "192.168.0.9");
        EXPECT_EQ(s.AdminUser, c.local ? "root" : "sa");
        EXPECT_EQ(s.AdminPass, c.local ? "rootpw" : "sapw");
        // CommMethod is 1 for the IP link and 2 for serial, and the other link's fields stay
        // empty.
        EXPECT_EQ(s.CommMethod, c.ip ? 1 : 2);
        EXPECT_EQ(s.SwitchIP, c.ip ? "10.1.2.3" : "");
        EXPECT_EQ(s.SwitchPort, c.ip ? "1752" : "");
        const QStringList serial = {s.SwitchComm, s.SwitchBaud, s.SwitchParity, s.SwitchBits, s.SwitchStop};
        // A serial link with nothing chosen, like any IP link, leaves all five serial fields as
        // empty strings.
        EXPECT_EQ(serial, c.serial.isEmpty() ? QStringList(5, "") : c.serial);
        EXPECT_EQ(s.SystemCode, codes[c.model]);
        EXPECT_EQ(s.SwitchMapping, mappings[c.model]);
        // Without a custom account the daily login is ORVUSER with the registry's DefaultSQLPass.
        // A custom account keeps what was typed, even empty texts.
        EXPECT_EQ(s.SQLUser, c.custom ? c.user : "ORVUSER");
        EXPECT_EQ(s.SQLPass, c.custom ? c.password : "quilfern");
        TearDown();
    }
}

// The model page offers the models of the table, top to bottom in its
// order and nothing else; each option leads to its row's code and mapping.
TEST_F(Wizard, TheModelPageOffersTheTablesModelsInOrder)
{
    // One pass per row: every pass checks all options and then picks the row i.
    const QList<PbxModel>& models = PbxModels::all();
    for (qsizetype i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(models.at(i).SystemCode.toStdString());
        wizardChoices() = SetupChoices{};
        Form7* modelPage = Forms::Show<Form7>();
        modelPage->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(modelPage));
        const QList<QRadioButton*> options = modelPage->findChildren<QRadioButton*>();
        // The page has exactly one radio button per table row, so it offers nothing outside the
        // table.
        ASSERT_EQ(options.size(), models.size());
        for (qsizetype n = 0; n < models.size(); ++n) {
            auto* option = modelPage->findChild<QRadioButton*>(QString("Option%1").arg(n + 1));
            ASSERT_NE(option, nullptr) << n;
            EXPECT_EQ(option->text(), models.at(n).WizardName);
            EXPECT_TRUE(option->isVisible());
            EXPECT_FALSE(option->isChecked());
            if (n > 0) {
                // Each option sits lower than the one before, which keeps the table's order top to
                // bottom.
                EXPECT_GT(option->y(), modelPage->findChild<QRadioButton*>(QString("Option%1").arg(n))->y());
            }
        }
        click(modelPage, QString("Option%1").arg(i + 1).toLatin1().constData());
        click(modelPage, "Command1");
        ASSERT_NE(page<Form12>(), nullptr);
        EXPECT_EQ(wizardChoices().SystemCode, models.at(i).SystemCode);
        EXPECT_EQ(wizardChoices().SwitchMapping, models.at(i).SwitchMapping);
        TearDown();
    }
}

TEST_F(Wizard, TheUpgradePageCanLeadToANewInstallation)
{
    Form11* upgrade = Forms::Show<Form11>();
    // Without setFoundVersion the page shows "1.0".
    EXPECT_EQ(upgrade->findChild<QLabel*>("Label3")->text(), "1.0");
    EXPECT_TRUE(upgrade->findChild<QRadioButton*>("Option1")->isChecked());
    // Next starts disabled even though Option1 is already checked.
    EXPECT_FALSE(nextEnabled(upgrade));
    EXPECT_FALSE(upgrade->findChild<QWidget*>("Frame1")->isVisible());
    click(upgrade, "Option2");
    click(upgrade, "Command1");
    EXPECT_EQ(page<Form11>(), nullptr);
    EXPECT_NE(page<Form4>(), nullptr) << "the server type is asked again";
}

// Pictures of every page, for a person to look at (ORVANE_SCREENSHOTS).
// Each page in each of its looks: every control inside the page and its
// frame, none over another, no caption cut.
TEST_F(Wizard, EveryPageCanBeLookedAt)
{
    // Shows and activates a page, lets pending events run, and checks the layout. placed lists the
    // overlaps allowed for that look.
    const auto shoot = [](QWidget* page, const char* name, const QList<LayoutCheck::Placement>& placed = {}) {
        page->show();
        page->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page)) << name;
        EXPECT_TRUE(LayoutCheck::soundLayout(page, QLatin1String(name), placed));
    };
    shoot(Forms::Show<Form3>(), "Form3");
    shoot(Forms::Show<Form4>(), "Form4");
    Form5* connection = Forms::Show<Form5>();
    click(connection, "Option2");
    // Label8, the address error, is shown by hand so its place is checked too.
    connection->findChild<QLabel*>("Label8")->show();
    shoot(connection, "Form5");
    Form6* link = Forms::Show<Form6>();
    click(link, "Option1");
    shoot(link, "Form6-serial");
    click(link, "Option2");
    // Label9 is shown by hand in the IP look so its place is checked as well.
    link->findChild<QLabel*>("Label9")->show();
    shoot(link, "Form6-ip");
    shoot(Forms::Show<Form7>(), "Form7");
    Form12* account = Forms::Show<Form12>();
    click(account, "Option2");
    shoot(account, "Form12");
    shoot(Forms::Show<Form8>(), "Form8");
    shoot(Forms::Show<Form10>(), "Form10");
    Form11* upgrade = Forms::Show<Form11>();
    // Sets a found version so the picture shows a real one instead of "1.0".
    upgrade->setFoundVersion("1.8");
    shoot(upgrade, "Form11");
    upgrade->findChild<QWidget*>("Frame1")->show();
    QList<LayoutCheck::Placement> waiting;
    // Frame1 may cover each of these six controls, and only in the wait look.
    for (const char* covered : {"Label1", "Label2", "Label3", "Label4", "Option1", "Option2"})
        waiting.append({"Frame1", covered, "the wait panel covers the page while the upgrade runs"});
    shoot(upgrade, "Form11-wait", waiting);
}

} // namespace
