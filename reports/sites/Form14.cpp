/*
 * Runs the site window: sites are loaded through SiteService on the shared database into the list,
 * and one site at a time is added or edited in a panel that covers the list. addSite and editSite
 * set m_editMode (1 for a new site, 2 for m_editId) before the panel opens, and saveSite reads
 * that mode to add or change. While the panel is open the list buttons and exits are disabled, and
 * only Add leaves Close usable. Save and Exit may restart the collector as a job; finishApply then
 * closes the window and logs the save.
 */
#include "reports/sites/Form14.h"

#include "ui_Form14.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PasswordBox.h"
#include "platform/gui/TypingLimit.h"
#include "platform/gui/Job.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/sites/SiteService.h"
#include "shared/AccessLog.h"
#include "shared/CollectorService.h"
#include "shared/ExternalCdrSystems.h"
#include "shared/PbxModels.h"
#include "shared/Rights.h"

#include <QDir>
#include <QEvent>
#include <QTimer>

#include <memory>
#include <utility>

namespace Reports {

namespace {

// The list's column widths, in the order of its headings.
constexpr int ColumnWidths[] = {50, 140, 150, 120, 120, 120, 120, 80, 60, 60, 110, 80, 150, 50, 90, 90, 80, 100};

// The panel's boxes and the values they hold.
constexpr std::pair<QLineEdit * Ui::Form14::*, QString SitePanel::*> PanelBoxes[] = {
    {&Ui::Form14::Text1, &SitePanel::Name},
    {&Ui::Form14::Text2, &SitePanel::Email},
    {&Ui::Form14::Text3, &SitePanel::Addy1},
    {&Ui::Form14::Text4, &SitePanel::Addy2},
    {&Ui::Form14::Text5, &SitePanel::Addy3},
    {&Ui::Form14::Text6, &SitePanel::Addy4},
    {&Ui::Form14::Text7, &SitePanel::Postcode},
    {&Ui::Form14::Text8, &SitePanel::SwitchIP},
    {&Ui::Form14::Text9, &SitePanel::SwitchPort},
    {&Ui::Form14::Text10, &SitePanel::PTUser},
    {&Ui::Form14::Text11, &SitePanel::PTPass},
    {&Ui::Form14::Text12, &SitePanel::PTName},
    {&Ui::Form14::Text13, &SitePanel::VM},
    {&Ui::Form14::Text14, &SitePanel::Area},
};

// Database, restart and logging failures in this window are shown this way, under the reports
// title with an exclamation icon.
void showFailure(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

// The right is read once, here. Every action then tests m_permitted rather than the session, so
// the window keeps the right it was built with.
Form14::Form14(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_permitted(session.AccessRights.HasRight(Right::SiteData)), m_ui(std::make_unique<Ui::Form14>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);

    for (int i = 0; i < int(std::size(ColumnWidths)); ++i)
        m_ui->ListView1->setColumnWidth(i, ColumnWidths[i]);
    sortOnHeaderClick(m_ui->ListView1);
    // Presses on the list's viewport reach eventFilter, which queues selectionTest to enable or
    // disable Edit and Delete.
    m_ui->ListView1->viewport()->installEventFilter(this);

    // The edit panel covers the list while a site is added or edited.
    m_ui->Frame1->hide();
    // Text13 and Text14 hold the VM and Area values (see PanelBoxes).
    TypingLimit::set(m_ui->Text13, 6);
    TypingLimit::set(m_ui->Text14, 5);
    // Text11 holds PTPass, so what is typed is shown as stars.
    showStarsForCharacters(m_ui->Text11);
    // Edit and Delete wait for a selected row, which selectionTest detects.
    m_ui->Command15->setEnabled(false);
    m_ui->Command16->setEnabled(false);

    connect(m_ui->Command14, &QPushButton::clicked, this, &Form14::addSite);
    connect(m_ui->Command15, &QPushButton::clicked, this, &Form14::editSite);
    connect(m_ui->Command16, &QPushButton::clicked, this, &Form14::deleteSite);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Form14::saveSite);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form14::cancel);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form14::applySiteSettings);
    connectCloseButton(m_ui->Command4, this);
    // Every way out brings back the options window; none while the
    // collector restarts.
    Forms::setQueryUnload(this, [this] {
        if (isRestarting())
            return false;
        ShowOptionsForm();
        return true;
    });

    // With the right, loadSites fills the list and both combos from the database. Without it, only
    // the built-in models and external systems fill the combos, every button but Close is
    // disabled, and showEvent then sends the user back.
    if (m_permitted) {
        loadSites();
    } else {
        m_ui->Combo1->addItems(PbxModels::listedMappings());
        m_ui->Combo2->addItems(ExternalCdrSystems::names());
        setButtons(false, false, false);
        m_ui->Command4->setEnabled(true);
    }
}

void Form14::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opened by any way for someone without the right: say so and go back.
    if (!m_permitted) {
        // The zero timer runs the message and the unload after showEvent has returned, not inside
        // it.
        QTimer::singleShot(0, this, [this] {
            showFailure(NoRightText);
            Forms::Unload(this);
        });
    }
}

Form14::~Form14() = default;

bool Form14::isRestarting() const
{
    // True while a Job started on this window runs; applySiteSettings starts the only one, the
    // collector restart.
    return Job::isRunning(this);
}

bool Form14::eventFilter(QObject* watched, QEvent* event)
{
    // The list has handled the press (and changed its selection) before the test runs.
    if (watched == m_ui->ListView1->viewport() && event->type() == QEvent::MouseButtonPress)
        QMetaObject::invokeMethod(this, &Form14::selectionTest, Qt::QueuedConnection);
    // The base filter lets the press through, so the list still handles it and updates its
    // selection.
    return QWidget::eventFilter(watched, event);
}

bool Form14::run(const std::function<bool(QString*)>& work)
{
    QString error;
    // onSharedDatabase fills error when the work fails, and that text is shown unchanged.
    if (onSharedDatabase(work, &error))
        return true;
    showFailure(error);
    return false;
}

// Clears and refills the list and both combos. Combo1 gets the built-in PBX mappings first and the
// stored layouts after them. Both combos are filled even when the load fails, so the panel still
// offers the built-in choices.
void Form14::loadSites()
{
    m_ui->ListView1->clear();
    m_ui->Combo1->clear();
    m_ui->Combo2->clear();
    SiteList list;
    const bool loaded = run([&list](QString* error) { return SiteService::load(&list, error); });
    m_ui->Combo1->addItems(PbxModels::listedMappings());
    m_ui->Combo1->addItems(list.layouts);
    m_ui->Combo2->addItems(ExternalCdrSystems::names());
    // A failed load leaves the list empty; run has already shown why.
    if (!loaded)
        return;
    QList<QTreeWidgetItem*> items;
    for (const SiteRow& row : list.sites)
        items.append(new QTreeWidgetItem(SiteService::listTexts(row)));
    m_ui->ListView1->addTopLevelItems(items);
}

QString Form14::selectedId() const
{
    const QList<QTreeWidgetItem*> selected = m_ui->ListView1->selectedItems();
    // Only the first selected row counts.
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Queued by eventFilter, so it runs after the list has handled the press and sees the selection
// that press left.
void Form14::selectionTest()
{
    const bool chosen = !selectedId().isEmpty();
    m_ui->Command15->setEnabled(chosen);
    m_ui->Command16->setEnabled(chosen);
}

// exits covers both Save and Exit (Command1) and Close (Command4).
void Form14::setButtons(bool add, bool editDelete, bool exits)
{
    m_ui->Command14->setEnabled(add);
    m_ui->Command15->setEnabled(editDelete);
    m_ui->Command16->setEnabled(editDelete);
    m_ui->Command1->setEnabled(exits);
    m_ui->Command4->setEnabled(exits);
}

// Reads the fourteen text boxes through PanelBoxes' member pointers, then takes the model or
// layout from Combo1 and the external system from Combo2.
SitePanel Form14::panel() const
{
    SitePanel p;
    for (const auto& [box, value] : PanelBoxes)
        p.*value = ((*m_ui).*box)->text();
    p.Mapping = m_ui->Combo1->currentText();
    p.System = m_ui->Combo2->currentText();
    return p;
}

// Only the text boxes are written here; each caller sets the combos itself: addSite to their first
// items, editSite through setMapping and setCurrentText.
void Form14::fillPanel(const SitePanel& p)
{
    for (const auto& [box, value] : PanelBoxes)
        TypingLimit::show((*m_ui).*box, p.*value);
}

void Form14::setMapping(const QString& mapping)
{
    // No model or layout stored: none chosen, and Save asks for one.
    if (mapping.isEmpty()) {
        m_ui->Combo1->setCurrentIndex(-1);
        return;
    }
    // The match is exact and case-sensitive, so a layout that differs only in case does not count
    // as the stored one.
    int index = m_ui->Combo1->findText(mapping, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A layout deleted or renamed since: shown as it is stored, so Save keeps it.
        m_ui->Combo1->addItem(mapping);
        // For example, with 5 entries the added one lands at index 5, the new count minus one.
        index = m_ui->Combo1->count() - 1;
    }
    m_ui->Combo1->setCurrentIndex(index);
}

// Opens the panel blank for a new site. m_editMode 1 makes saveSite add rather than change.
void Form14::addSite()
{
    if (!m_permitted)
        return;
    m_ui->Frame1->show();
    fillPanel(SitePanel{});
    // Index 0 is the first built-in mapping, because loadSites adds those before the stored
    // layouts.
    m_ui->Combo1->setCurrentIndex(0);
    m_ui->Combo2->setCurrentIndex(0);
    m_editMode = 1;
    // Save and Exit waits for the panel too, so no typed site is dropped.
    setButtons(false, false, false);
    // Close stays usable, so the user can leave without saving.
    m_ui->Command4->setEnabled(true);
}

// The site is read again from the database rather than from the list's texts. An empty or
// non-numeric selection, or a failed read, leaves the panel closed and the mode unchanged.
void Form14::editSite()
{
    if (!m_permitted)
        return;
    bool numbered = false;
    const int id = selectedId().toInt(&numbered);
    if (!numbered)
        return;
    SiteRow row;
    if (!run([id, &row](QString* error) { return SiteService::readSite(id, &row, error); }))
        return;
    // Mode and id are set only after a successful read, so saveSite changes the site that was
    // read.
    m_editMode = 2;
    m_editId = id;
    // Unlike addSite, this also disables Close, which leaves Cancel as the way out of the panel.
    setButtons(false, false, false);
    m_ui->Frame1->show();
    const SitePanel stored = SiteService::panelFrom(row);
    fillPanel(stored);
    setMapping(stored.Mapping);
    // With no stored system, Combo2 keeps whatever it showed before.
    if (!stored.System.isEmpty())
        m_ui->Combo2->setCurrentText(stored.System);
}

// The row count is tested in both modes before any check runs. What the count means is decided by
// SiteService::atLimit.
void Form14::saveSite()
{
    if (!m_permitted)
        return;
    if (SiteService::atLimit(m_ui->ListView1->topLevelItemCount())) {
        MessageBox::show(SiteService::TooManySitesText, ApplicationTitle);
        return;
    }
    const SitePanel typed = panel();
    // Each check is shown in turn. One marked stops ends the save with the panel open; the others
    // are warnings, and the save goes on.
    for (const SiteCheck& check : SiteService::checks(typed)) {
        MessageBox::show(check.text, check.title, MessageBox::Icon::Exclamation);
        if (check.stops)
            return;
    }
    SiteService::SaveOutcome outcome = SiteService::SaveOutcome::Failed;
    QString error;
    // The return value is not used: outcome, set inside the work, decides what follows, and error
    // receives the failure text.
    onSharedDatabase(
        [&](QString* failure) {
            int id = 0;
            // Mode 1 adds; any other mode (2, from editSite) changes site m_editId.
            outcome = m_editMode == 1 ? SiteService::add(typed, &id, failure)
                                      : SiteService::change(m_editId, typed, failure);
            return outcome == SiteService::SaveOutcome::Saved;
        },
        &error);
    // AtLimit is reported like the early test, and the panel stays open with what was typed.
    if (outcome == SiteService::SaveOutcome::AtLimit) {
        MessageBox::show(SiteService::TooManySitesText, ApplicationTitle);
        return;
    }
    // Failed keeps the panel open with the typed values, so the user can save again or cancel.
    if (outcome == SiteService::SaveOutcome::Failed) {
        showFailure(error);
        return;
    }
    // A save that may have written closes the panel as one that wrote: the
    // list read again shows whether the site is there, and no second Save
    // of the same panel can add it twice.
    if (outcome == SiteService::SaveOutcome::Unknown)
        showFailure(error);
    // The reload drops the selection, and Edit and Delete stay disabled from setButtons until
    // selectionTest sees a row chosen.
    loadSites();
    m_ui->Frame1->hide();
    m_ui->Command14->setEnabled(true);
    m_ui->Command1->setEnabled(true);
    m_ui->Command4->setEnabled(true);
}

// Closes the panel without writing and enables every button, including Edit and Delete. Both of
// those return early unless a numbered row is selected.
void Form14::cancel()
{
    m_ui->Frame1->hide();
    setButtons(true, true, true);
}

// The question uses the number as shown: a selected "12" gives "Are you sure you wish to delete
// site 12?".
void Form14::deleteSite()
{
    if (!m_permitted)
        return;
    bool numbered = false;
    const QString shown = selectedId();
    const int id = shown.toInt(&numbered);
    if (!numbered)
        return;
    if (MessageBox::show(DeleteText + shown + QLatin1Char('?'), DeleteTitle, MessageBox::Icon::Question,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    // The list is reloaded whether or not the removal worked, so it shows what the database holds;
    // run has already shown any failure.
    run([id](QString* error) { return SiteService::remove(id, error); });
    loadSites();
}

// Answering No still completes Save and Exit: finishApply with no failure text reports the save,
// closes the window and writes the log row.
void Form14::applySiteSettings()
{
    if (!m_permitted)
        return;
    if (MessageBox::show(ApplyNowText, ApplyNowTitle, MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        finishApply({});
        return;
    }
    // The restart waits up to a minute for each step: a job, with the window
    // painting and its controls and close box refused meanwhile.
    const Services::Service collector = collectorService(installationRoot());
    Job* job = Job::start(this, [collector](JobContext&) {
        return JobResult::done(SiteService::restartCollector(collector));
    });
    // The job's value is the restart failure text; finishApply treats empty text as a successful
    // restart.
    connect(job, &Job::finished, this,
            [this](const JobResult& result) { finishApply(result.value.toString()); });
}

// Runs for either answer. A restart failure is shown first, yet the settings are still announced
// as saved, because each earlier Save has already written its site.
void Form14::finishApply(const QString& restartFailure)
{
    if (!restartFailure.isEmpty())
        showFailure(QStringLiteral("The collector was not restarted:\n%1").arg(restartFailure));
    MessageBox::show(SavedText, SavedTitle, MessageBox::Icon::Information);
    // The window is unloaded before the access log row is written, so a logging failure is shown
    // after the window has gone.
    Forms::Unload(this);
    QString error;
    if (!writeAccessLogRow(m_session.LoggedInUser, AccessLogEvent::SiteSettingsSaved, &error))
        showFailure(error);
}

} // namespace Reports
