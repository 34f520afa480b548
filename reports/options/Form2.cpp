#include "reports/options/Form2.h"

#include "ui_Form2.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/DatabaseJob.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/costing/ComputeCosts.h"
#include "shared/Database.h"
#include "shared/Rights.h"
#include "shared/Settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>

namespace Reports {

namespace {

void setTicked(QAbstractButton* button, bool ticked)
{
    if (button->isChecked() == ticked)
        return;
    // An option button cannot be cleared while its group is exclusive.
    const bool exclusive = button->autoExclusive();
    if (!ticked)
        button->setAutoExclusive(false);
    button->setChecked(ticked);
    button->setAutoExclusive(exclusive);
}

} // namespace

Form2::Form2(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::Form2>())
    , m_session(session)
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);

    const Ui::Form2& ui = *m_ui;
    ui.SSTab1Page0->setSession(session);
    ui.SSTab1Page1->setSession(session);
    ui.SSTab1Page2->setSession(session);
    ui.SSTab1Page3->setSession(session);
    ui.SSTab1Page4->setSession(session);
    ui.SSTab1Page5->setSession(session);
    ui.SSTab1Page6->setSession(session);
    ui.SSTab1Page7->setSession(session);
    ui.Frame7->setSession(session);

    const QList<QWidget*> controls = QList<QWidget*>{ui.Command1, ui.Command4} + ui.SSTab1Page0->tableControls()
        + ui.SSTab1Page1->tableControls() + ui.SSTab1Page2->tableControls() + ui.SSTab1Page3->tableControls()
        + ui.SSTab1Page4->tableControls() + ui.SSTab1Page5->tableControls() + ui.SSTab1Page6->tableControls()
        + ui.SSTab1Page7->tableControls();
    for (QWidget* control : controls)
        m_tableControls.insert(control->objectName(), control);

    connect(ui.Command1, &QPushButton::clicked, this, &Form2::saveAndExit);
    connect(ui.Command4, &QPushButton::clicked, this, &Form2::exitWithoutSaving);
    connect(ui.SSTab1Page1, &UserAccountsPage::accessRequested, ui.Frame7, &PermissionEditor::open);
    connect(ui.SSTab1Page2, &ExtensionsPage::lockRequested, this, &Form2::setLocked);
    connect(ui.SSTab1Page2, &ExtensionsPage::listChanged, this, [this] { SettingsChanged = true; });
    connect(ui.SSTab1Page6, &SystemPage::computeCostsRequested, this, &Form2::computeCosts);
    returnsToMainMenu(this);
    load();
}

Form2::~Form2() = default;

void Form2::setColourChooser(std::function<QColor(const QColor&)> chooser)
{
    m_ui->SSTab1Page7->setColourChooser(std::move(chooser));
}

// A name the options tables hold that no page lists is a fault of the
// window's build, found by the first test that opens it.
QWidget* Form2::tableControl(const QString& name) const
{
    QWidget* control = m_tableControls.value(name);
    if (!control)
        qFatal("The options window lists no control %s", qPrintable(name));
    return control;
}

void Form2::load()
{
    const OptionsLists lists = OptionsController::loadLists();
    m_ui->SSTab1Page0->showSiteCount(lists.siteCount);
    m_ui->SSTab1Page2->showExtensions(lists.extensions);
    m_ui->SSTab1Page5->showNumbers(lists.addressBook);
    m_extensionsRead = lists.extensionsRead;
    // The account list, the user groups and the group chooser.
    QString usersError;
    onSharedDatabase([this](QString* error) { return m_ui->SSTab1Page1->fill(error); }, &usersError);
    // The extension groups, each row holding its group's ID.
    QString groupsError;
    onSharedDatabase([this](QString* error) { return m_ui->SSTab1Page3->fill(error); }, &groupsError);

    showValues(OptionsController::loadValues());
    m_ui->SSTab1Page0->followTicks();
    applyRights();
}

void Form2::showValues(const OptionsValues& values)
{
    for (auto it = values.entries.begin(); it != values.entries.end(); ++it) {
        auto* list = qobject_cast<QComboBox*>(tableControl(it.key()));
        list->clear();
        list->addItems(it.value());
    }
    for (auto it = values.texts.begin(); it != values.texts.end(); ++it) {
        QWidget* widget = tableControl(it.key());
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(it.value());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            text->setPlainText(QString(it.value()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        else if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setCurrentIndex(it.value().isEmpty() ? -1 : list->findText(it.value(), Qt::MatchExactly));
    }
    // In the order the settings are read, so a tick's own handler runs as the load reaches it.
    for (Setting setting : OptionsSettings::loadOrder()) {
        for (const QString& control : OptionsSettings::find(setting)->controls) {
            if (values.ticks.contains(control))
                setTicked(qobject_cast<QAbstractButton*>(tableControl(control)), values.ticks.value(control));
        }
    }
    m_ui->SSTab1Page6->setBackup(values.ticked(QStringLiteral("Check4")));
    m_ui->SSTab1Page7->showColours(values.colours);
}

OptionsValues Form2::shownValues() const
{
    OptionsValues values;
    QStringList controls{QStringLiteral("Text22"), QStringLiteral("Text23"), QStringLiteral("Check4")};
    for (const OptionsSetting& setting : OptionsSettings::table())
        controls += setting.controls;
    for (const QString& name : controls) {
        QWidget* widget = tableControl(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            values.texts[name] = edit->text();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            values.texts[name] = text->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        else if (auto* list = qobject_cast<QComboBox*>(widget))
            values.texts[name] = list->currentText();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            values.ticks[name] = button->isChecked();
    }
    values.colours = m_ui->SSTab1Page7->colours();
    return values;
}

void Form2::applyRights()
{
    const RightsEffect effect = OptionsController::rightsEffect(m_session.AccessRights);
    for (auto it = effect.visible.begin(); it != effect.visible.end(); ++it)
        tableControl(it.key())->setVisible(it.value());
    for (auto it = effect.enabled.begin(); it != effect.enabled.end(); ++it)
        tableControl(it.key())->setEnabled(it.value());
    QTabWidget* tabs = m_ui->SSTab1;
    int firstOn = -1;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        const bool on = effect.tabs.value(tab, true);
        // The tab strip alone: the page's controls keep their own enabled state.
        tabs->tabBar()->setTabEnabled(tab, on);
        if (on && firstOn < 0)
            firstOn = tab;
    }
    // No tab to open: the tab strip goes.
    tabs->setVisible(firstOn >= 0);
    if (firstOn >= 0)
        tabs->setCurrentIndex(firstOn);
}

void Form2::LockOptionsControls()
{
    setLocked(true);
}

void Form2::UnlockOptionsControls()
{
    setLocked(false);
}

void Form2::setLocked(bool locked)
{
    for (const QString& name : OptionsController::lockedControls())
        tableControl(name)->setEnabled(!locked);
}

void Form2::saveAndExit()
{
    if (!m_session.AccessRights.HasRight(Right::SaveAndExit))
        return;
    const OptionsValues values = shownValues();
    if (const std::optional<EntryProblem> problem = OptionsController::checkEntries(values)) {
        m_ui->SSTab1->setCurrentIndex(problem->tab);
        MessageBox::show(problem->message, SaveSettingsTitle, MessageBox::Icon::Exclamation);
        QWidget* box = tableControl(problem->control);
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->selectAll();
        return;
    }
    const SaveReport report = OptionsController::save(m_session.LoggedInUser, values,
                                                      m_ui->SSTab1Page2->extensions(), m_extensionsRead);
    if (!report.complete()) {
        MessageBox::show(report.message(), SaveSettingsTitle, MessageBox::Icon::Exclamation);
        return;
    }
    MessageBox::show(SettingsSavedMessage, SaveSettingsTitle, MessageBox::Icon::Information);
    Forms::Unload(this);
}

void Form2::exitWithoutSaving()
{
    if (OptionsController::exitWithoutSaving(SettingsChanged))
        Forms::Unload(this);
}

// Fills tblcostcount on a worker while Frame28 shows how far it is; the
// window's controls are disabled and its close refused meanwhile.
void Form2::computeCosts()
{
    if (!m_session.AccessRights.HasRight(Right::ComputeCosts) || !askToComputeCosts())
        return;
    QFrame* frame28 = m_ui->Frame28;
    QProgressBar* bar = m_ui->ProgressBar28;
    bar->setRange(0, 0);
    frame28->show();
    frame28->raise();
    const QString billing = Settings::text(Setting::Billing);
    Job* job = startDatabaseJob(this, programDatabaseSettings(), [billing](JobContext& context, const QString& connection) {
        const ComputeCostsResult result = computeCostsOn(connection, billing,
            [&context](int done, int total) { context.progress(done, total); });
        return result.ok ? JobResult::done(result.rows) : JobResult::failed(result.error);
    }, {frame28});
    connect(job, &Job::progressed, bar, [bar](qint64 done, qint64 total) {
        bar->setRange(0, static_cast<int>(total));
        bar->setValue(static_cast<int>(done));
    });
    connect(job, &Job::finished, this, [frame28](const JobResult& result) {
        frame28->hide();
        if (!result.ok)
            MessageBox::show(computeCostsFailedText(result.error), ComputeCostsTitle, MessageBox::Icon::Exclamation);
    });
}

} // namespace Reports
