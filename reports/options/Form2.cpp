/*
 * The options window gathers the bound controls of its own buttons and of its eight pages into
 * m_controls, then loads lists and values into them and applies the user's rights. showValues and
 * shownValues translate between OptionsValues and the three control kinds: line edit, combo box
 * and button. Save and Exit checks the entries, saves them through OptionsController together with
 * the extension list, and unloads the window. Lock requests from the extensions page and the cost
 * computation's busy panel act on m_controls.locked. The constructor sets every page's session and
 * binds all controls before load runs.
 */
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
#include <QTabBar>

namespace Reports {

namespace {

// Lets std::visit choose one lambda for each control type held in the variant.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

void setTicked(QAbstractButton* button, bool ticked)
{
    // An unchanged button is left alone. Ticking needs no change of exclusivity, since checking
    // one button of an exclusive group is allowed.
    if (button->isChecked() == ticked)
        return;
    // An option button cannot be cleared while its group is exclusive.
    const bool exclusive = button->autoExclusive();
    if (!ticked)
        button->setAutoExclusive(false);
    button->setChecked(ticked);
    button->setAutoExclusive(exclusive);
}

// The window's own controls: Save and Exit is shown by its right, and both
// buttons are locked with the pages' controls.
const QList<RightRow<Ui::Form2>> OwnRights = {{&Ui::Form2::Command1, Right::SaveAndExit}};
const QList<UiControl<Ui::Form2>> OwnLocked = {&Ui::Form2::Command1, &Ui::Form2::Command4};

// The right that opens each tab.
const QList<RightRow<Ui::Form2>> TabRights = {
    {&Ui::Form2::SSTab1Page0, Right::SiteData},
    {&Ui::Form2::SSTab1Page1, Right::Users},
    {&Ui::Form2::SSTab1Page2, Right::Extensions},
    {&Ui::Form2::SSTab1Page3, Right::Extensions},
    {&Ui::Form2::SSTab1Page4, Right::SiteData},
    {&Ui::Form2::SSTab1Page5, Right::Extensions},
    {&Ui::Form2::SSTab1Page6, Right::SiteData},
    {&Ui::Form2::SSTab1Page7, Right::SiteData},
};

} // namespace

Form2::Form2(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form2>()), m_session(session)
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

    // The window's own controls come first and the pages' are appended after, so settingControl
    // finds the first binding in this order.
    m_controls = bindControls(ui, {}, OwnRights, OwnLocked);
    for (const OptionsControls& page :
         {ui.SSTab1Page0->controls(), ui.SSTab1Page1->controls(), ui.SSTab1Page2->controls(),
          ui.SSTab1Page3->controls(), ui.SSTab1Page4->controls(), ui.SSTab1Page5->controls(),
          ui.SSTab1Page6->controls(), ui.SSTab1Page7->controls()})
        m_controls += page;

    connect(ui.Command1, &QPushButton::clicked, this, &Form2::saveAndExit);
    connect(ui.Command4, &QPushButton::clicked, this, &Form2::exitWithoutSaving);
    connect(ui.SSTab1Page1, &UserAccountsPage::accessRequested, ui.Frame7, &PermissionEditor::open);
    connect(ui.SSTab1Page2, &ExtensionsPage::lockRequested, this, &Form2::setLocked);
    // A scan or an editor save marks the window changed, so Exit Without Saving can ask before
    // dropping the change.
    connect(ui.SSTab1Page2, &ExtensionsPage::listChanged, this, [this] { SettingsChanged = true; });
    connect(ui.SSTab1Page6, &SystemPage::computeCostsRequested, this, &Form2::computeCosts);
    returnsToMainMenu(this);
    // Loading comes last, after every page has its session and every control is bound.
    load();
}

Form2::~Form2() = default;

void Form2::setColourChooser(std::function<QColor(const QColor&)> chooser)
{
    m_ui->SSTab1Page7->setColourChooser(std::move(chooser));
}

// The first control bound to the setting.
QWidget* Form2::settingControl(Setting value) const
{
    // A linear search that returns the first control bound to the setting, or nullptr when none
    // is.
    for (const SettingControl& control : m_controls.settings) {
        if (control.value == value)
            return control.widget();
    }
    return nullptr;
}

void Form2::load()
{
    OptionsLists lists = OptionsController::loadLists();
    m_ui->SSTab1Page0->showSiteCount(lists.siteCount);
    m_ui->SSTab1Page2->showExtensions(lists.extensions);
    m_ui->SSTab1Page5->showNumbers(lists.addressBook);
    // Kept for the save, which is given this flag along with the list.
    m_extensionsRead = lists.extensionsRead;
    // The account list, the user groups and the group chooser.
    m_ui->SSTab1Page1->load(&lists.unread);
    // The extension groups, each row holding its group's ID.
    QString groupsError;
    // A failed fill is recorded with the other unread lists instead of being shown at once.
    if (!onSharedDatabase([this](QString* error) { return m_ui->SSTab1Page3->fill(error); }, &groupsError))
        lists.unread.add(ExtensionGroupsListed, groupsError);

    // applyRights runs after the values and the ticks, so the enabled state a right sets wins over
    // what those set.
    showValues(OptionsController::loadValues());
    m_ui->SSTab1Page0->followTicks();
    applyRights();
    // A list that could not be read is shown empty: said once, after what the settings raise.
    lists.unread.say();
}

void Form2::showValues(const OptionsValues& values)
{
    // In the order the settings are read, so a tick's own handler runs as the load reaches it.
    for (Setting setting : OptionsSettings::loadOrder()) {
        // A setting with no value shown is skipped, so its controls keep their current state.
        if (!values.shown.contains(setting))
            continue;
        const QString shown = values.text(setting);
        // Every control bound to the setting receives the value, not only the first.
        for (const SettingControl& bound : std::as_const(m_controls.settings)) {
            if (bound.value != setting)
                continue;
            std::visit(Overloaded{
                           [&shown](QLineEdit* box) { box->setText(shown); },
                           [&](QComboBox* list) {
                               list->clear();
                               list->addItems(values.entries.value(setting));
                               // An empty value gives index -1, meaning no selection. A value
                               // missing from the entries also gives -1, since findText returns
                               // -1.
                               list->setCurrentIndex(shown.isEmpty() ? -1 : list->findText(shown, Qt::MatchExactly));
                           },
                           [&](QAbstractButton* button) {
                               // A button with no code is ticked for "1". A coded button is ticked
                               // when the value equals its code. For example, value "2" ticks the
                               // button coded "2" and clears the others bound to that setting.
                               setTicked(button, shown == (bound.code.isEmpty() ? QStringLiteral("1") : bound.code));
                           },
                       },
                       bound.control);
        }
    }
    m_ui->SSTab1Page6->showReplyTables(values.serialReplies, values.networkReplies);
    m_ui->SSTab1Page6->setBackup(values.backup);
    m_ui->SSTab1Page7->showColours(values.colours);
}

OptionsValues Form2::shownValues() const
{
    OptionsValues values;
    for (const SettingControl& bound : m_controls.settings) {
        // operator[] creates an empty entry, so every bound setting appears in the result.
        QString& shown = values.shown[bound.value];
        std::visit(Overloaded{
                       [&shown](QLineEdit* box) { shown = box->text(); },
                       [&shown](QComboBox* list) { shown = list->currentText(); },
                       [&](QAbstractButton* button) {
                           // The first checked button's code is stored, and unchecked buttons
                           // leave the value alone. If no coded button is checked, the value stays
                           // empty.
                           if (bound.code.isEmpty())
                               shown = button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
                           else if (button->isChecked() && shown.isEmpty())
                               shown = bound.code;
                       },
                   },
                   bound.control);
    }
    values.serialReplies = m_ui->SSTab1Page6->serialReplies();
    values.networkReplies = m_ui->SSTab1Page6->networkReplies();
    values.backup = m_ui->SSTab1Page6->backup();
    values.colours = m_ui->SSTab1Page7->colours();
    return values;
}

void Form2::applyRights()
{
    const Rights& rights = m_session.AccessRights;
    for (const RightControl& bound : std::as_const(m_controls.rights)) {
        // A Shows binding controls visibility, and every other binding controls the enabled state.
        if (bound.effect == RightControl::Effect::Shows)
            bound.control->setVisible(rights.HasRight(bound.right));
        else
            bound.control->setEnabled(rights.HasRight(bound.right));
    }
    QTabWidget* tabs = m_ui->SSTab1;
    for (const RightRow<Ui::Form2>& row : TabRights) {
        // The tab strip alone: the page's controls keep their own enabled state.
        tabs->tabBar()->setTabEnabled(tabs->indexOf(row.control.in(*m_ui)), rights.HasRight(row.right));
    }
    int firstOn = -1;
    // Finds the first tab whose right was granted, if any.
    for (int tab = 0; tab < tabs->count() && firstOn < 0; ++tab) {
        if (tabs->isTabEnabled(tab))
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
    // Every locked control gets the same state: all disabled when locking, all enabled when
    // unlocking.
    for (QWidget* control : std::as_const(m_controls.locked))
        control->setEnabled(!locked);
}

void Form2::saveAndExit()
{
    if (!m_session.AccessRights.HasRight(Right::SaveAndExit))
        return;
    const OptionsValues values = shownValues();
    // A problem names the setting at fault, and its first bound control is taken as the box to
    // point at.
    if (const std::optional<EntryProblem> problem = OptionsController::checkEntries(values)) {
        QWidget* box = settingControl(problem->value);
        // The tab of the page that holds the box.
        QTabWidget* tabs = m_ui->SSTab1;
        // Climbs the box's parents until one is a page of the tab widget, and shows that tab.
        for (QWidget* page = box; page; page = page->parentWidget()) {
            if (tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
                break;
            }
        }
        MessageBox::show(problem->message, SaveSettingsTitle, MessageBox::Icon::Exclamation);
        // The box gets the focus, and its text is selected if it is a line edit, ready to be typed
        // over.
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->selectAll();
        return;
    }
    const SaveReport report = OptionsController::save(m_session.LoggedInUser, values,
                                                      m_ui->SSTab1Page2->extensions(), m_extensionsRead);
    // An incomplete save leaves the window open so the values can be saved again.
    if (!report.complete()) {
        MessageBox::show(report.message(), SaveSettingsTitle, MessageBox::Icon::Exclamation);
        return;
    }
    MessageBox::show(SettingsSavedMessage, SaveSettingsTitle, MessageBox::Icon::Information);
    Forms::Unload(this);
}

void Form2::exitWithoutSaving()
{
    // The controller is given only the SettingsChanged flag and decides whether to unload.
    if (OptionsController::exitWithoutSaving(SettingsChanged))
        Forms::Unload(this);
}

// Fills tblcostcount on a worker while Frame28 shows how far it is; the
// window's controls are disabled and its close refused meanwhile.
void Form2::computeCosts()
{
    // The right and the confirmation come before anything is shown.
    if (!m_session.AccessRights.HasRight(Right::ComputeCosts) || !askToComputeCosts())
        return;
    QFrame* frame28 = m_ui->Frame28;
    QProgressBar* bar = m_ui->ProgressBar28;
    // A range of 0 to 0 makes the bar a busy indicator until the first progress report.
    bar->setRange(0, 0);
    frame28->show();
    frame28->raise();
    // Billing is read here on the GUI thread and captured by value, so the worker never reads
    // Settings.
    const QString billing = Settings::text(Setting::Billing);
    Job* job = startDatabaseJob(this, jobDatabaseSettings(), [billing](JobContext& context, const QString& connection) {
        const ComputeCostsResult result = computeCostsOn(connection, billing,
                                                         [&context](int done, int total) { context.progress(done, total); });
        // A failure carries whether its outcome is unknown.
        return result.ok ? JobResult::done(result.rows) : JobResult{false, result.error, result.outcomeUnknown};
    },
                                {frame28});
    connect(job, &Job::progressed, bar, [bar](qint64 done, qint64 total) {
        // The counts are cast to int to fit the bar's range.
        bar->setRange(0, static_cast<int>(total));
        bar->setValue(static_cast<int>(done));
    });
    connect(job, &Job::finished, this, [frame28](const JobResult& result) {
        frame28->hide();
        if (!result.ok) {
            // A failure is rebuilt as a ComputeCostsResult, with the unknown flag taken back out
            // of result.value, so computeCostsFailedText can word it.
            ComputeCostsResult run;
            run.error = result.error;
            run.outcomeUnknown = result.value.toBool();
            MessageBox::show(computeCostsFailedText(run), ComputeCostsTitle, MessageBox::Icon::Exclamation);
        }
    });
}

} // namespace Reports
