#include "reports/sites/Form14.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PasswordBox.h"
#include "platform/gui/TypingLimit.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/sites/SiteService.h"
#include "shared/CollectorService.h"
#include "shared/WindowHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int ClientWidth = 780;
constexpr int ClientHeight = 556;
// The list and the edit panel share one rectangle; the panel covers the list.
const QRect ListArea(10, 66, ClientWidth - 20, 424);
constexpr int ButtonTop = 508;
constexpr int ButtonHeight = 32;

struct ColumnDesign {
    const char* heading;
    int width;
};

const ColumnDesign Columns[] = {
    {"Site", 50},         {"Name", 140},       {"Email", 150},       {"Address 1", 120}, {"Address 2", 120},
    {"Address 3", 120},   {"Address 4", 120},  {"Postcode", 80},     {"Area", 60},       {"VM", 60},
    {"Switch IP", 110},   {"Switch Port", 80}, {"Switch Map", 150},  {"Code", 50},       {"3PTDatabase", 90},
    {"3PTUser", 90},      {"3PTPass", 80},     {"3PTName", 100},
};

void showFailure(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form14::Form14(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_permitted(session.AccessRights.HasRight(SiteDataRight))
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Site Configuration"),
                              {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    m_listView1 = addControl<QTreeWidget>(this, "ListView1", {}, ListArea);
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setAllColumnsShowFocus(true);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headings;
    for (const ColumnDesign& column : Columns)
        headings << QString::fromLatin1(column.heading);
    m_listView1->setHeaderLabels(headings);
    for (int i = 0; i < int(std::size(Columns)); ++i)
        m_listView1->setColumnWidth(i, Columns[i].width);
    sortOnHeaderClick(m_listView1);
    m_listView1->viewport()->installEventFilter(this);

    // The edit panel.
    m_frame1 = addControl<QGroupBox>(this, "Frame1", QStringLiteral("Site Data"), ListArea);
    m_frame1->setAutoFillBackground(true);
    m_frame1->hide();
    for (int n = 1; n <= 14; ++n) {
        m_text[n] = new QLineEdit(m_frame1);
        m_text[n]->setObjectName(QStringLiteral("Text%1").arg(n));
    }
    const struct {
        int box;
        const char* tip;
    } tips[] = {{1, "Enter a site name"}, {2, "Enter an email address"}, {3, "Enter an address"},
                {4, "Enter an address"},  {5, "Enter an address"},       {6, "Enter an address"},
                {7, "Enter a postcode"},  {13, "Enter voicemail number"}, {14, "Enter area code"}};
    for (const auto& tip : tips)
        m_text[tip.box]->setToolTip(QString::fromLatin1(tip.tip));
    TypingLimit::set(m_text[13], 6);
    TypingLimit::set(m_text[14], 5);
    showStarsForCharacters(m_text[11]);
    m_combo1 = addControl<QComboBox>(m_frame1, "Combo1");
    m_combo2 = addControl<QComboBox>(m_frame1, "Combo2");

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Site Name:"), m_text[1]);
    left->addRow(QStringLiteral("Email:"), m_text[2]);
    left->addRow(QStringLiteral("Address:"), m_text[3]);
    for (int n = 4; n <= 6; ++n)
        left->addRow(QString(), m_text[n]);
    left->addRow(QStringLiteral("Postcode:"), m_text[7]);
    auto* vmRow = new QHBoxLayout;
    vmRow->addWidget(m_text[13], 1);
    vmRow->addSpacing(12);
    vmRow->addWidget(new QLabel(QStringLiteral("Area Code:"), m_frame1));
    vmRow->addWidget(m_text[14], 1);
    left->addRow(QStringLiteral("VM:"), vmRow);

    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Switch IP:"), m_text[8]);
    right->addRow(QStringLiteral("Switch Port:"), m_text[9]);
    right->addRow(QStringLiteral("Mappings:"), m_combo1);
    right->addRow(QStringLiteral("3PT System:"), m_combo2);
    right->addRow(QStringLiteral("3PT Username:"), m_text[10]);
    right->addRow(QStringLiteral("3PT Password:"), m_text[11]);
    right->addRow(QStringLiteral("3PT Database:"), m_text[12]);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(24);
    columns->addLayout(right, 1);

    m_command2 = addControl<QPushButton>(m_frame1, "Command2", QStringLiteral("Save"));
    m_command3 = addControl<QPushButton>(m_frame1, "Command3", QStringLiteral("Cancel"));
    for (QPushButton* b : {m_command2, m_command3})
        b->setMinimumSize(100, ButtonHeight);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    panelButtons->addWidget(m_command2);
    panelButtons->addWidget(m_command3);

    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->setContentsMargins(16, 20, 16, 12);
    frameLayout->addLayout(columns);
    frameLayout->addStretch(1);
    frameLayout->addLayout(panelButtons);

    // The window's buttons.
    m_command14 =
        addControl<QPushButton>(this, "Command14", QStringLiteral("Add Site"), {10, ButtonTop, 110, ButtonHeight});
    m_command15 =
        addControl<QPushButton>(this, "Command15", QStringLiteral("Edit Site"), {128, ButtonTop, 110, ButtonHeight});
    m_command16 =
        addControl<QPushButton>(this, "Command16", QStringLiteral("Delete Site"), {246, ButtonTop, 110, ButtonHeight});
    m_command1 = addControl<QPushButton>(this, "Command1", QStringLiteral("Save and Exit"),
                                         {ClientWidth - 10 - 160 - 8 - 130, ButtonTop, 130, ButtonHeight},
                                         QStringLiteral("Close and save changes"));
    m_command4 = addControl<QPushButton>(this, "Command4", QStringLiteral("Exit Without Saving"),
                                         {ClientWidth - 10 - 160, ButtonTop, 160, ButtonHeight},
                                         QStringLiteral("Close without saving changes"));
    m_command15->setEnabled(false);
    m_command16->setEnabled(false);

    connect(m_command14, &QPushButton::clicked, this, &Form14::addSite);
    connect(m_command15, &QPushButton::clicked, this, &Form14::editSite);
    connect(m_command16, &QPushButton::clicked, this, &Form14::deleteSite);
    connect(m_command2, &QPushButton::clicked, this, &Form14::saveSite);
    connect(m_command3, &QPushButton::clicked, this, &Form14::cancel);
    connect(m_command1, &QPushButton::clicked, this, &Form14::applySiteSettings);
    connectCloseButton(m_command4, this);
    // Every way out brings back the options window; none while the
    // collector restarts.
    Forms::setQueryUnload(this, [this] {
        if (isRestarting())
            return false;
        ShowOptionsForm();
        return true;
    });

    if (m_permitted) {
        loadSites();
    } else {
        m_combo1->addItems(SiteService::Models);
        m_combo2->addItems(SiteService::ExternalSystems);
        setButtons(false, false, false);
        m_command4->setEnabled(true);
    }
}

void Form14::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opened by any way for someone without the right: say so and go back.
    if (!m_permitted) {
        QTimer::singleShot(0, this, [this] {
            showFailure(NoRightText);
            Forms::Unload(this);
        });
    }
}

Form14::~Form14()
{
    if (m_restart)
        m_restart->wait();
}

bool Form14::eventFilter(QObject* watched, QEvent* event)
{
    // The list has handled the press (and changed its selection) before the test runs.
    if (watched == m_listView1->viewport() && event->type() == QEvent::MouseButtonPress)
        QMetaObject::invokeMethod(this, &Form14::selectionTest, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

bool Form14::run(const std::function<bool(QString*)>& work)
{
    QString error;
    if (onSharedDatabase(work, &error))
        return true;
    showFailure(error);
    return false;
}

void Form14::loadSites()
{
    m_listView1->clear();
    m_combo1->clear();
    m_combo2->clear();
    SiteList list;
    const bool loaded = run([&list](QString* error) { return SiteService::load(&list, error); });
    m_combo1->addItems(SiteService::Models);
    m_combo1->addItems(list.layouts);
    m_combo2->addItems(SiteService::ExternalSystems);
    if (!loaded)
        return;
    QList<QTreeWidgetItem*> items;
    for (const SiteRow& row : list.sites)
        items.append(new QTreeWidgetItem(SiteService::listTexts(row)));
    m_listView1->addTopLevelItems(items);
}

QString Form14::selectedId() const
{
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void Form14::selectionTest()
{
    const bool chosen = !selectedId().isEmpty();
    m_command15->setEnabled(chosen);
    m_command16->setEnabled(chosen);
}

void Form14::setButtons(bool add, bool editDelete, bool exits)
{
    m_command14->setEnabled(add);
    m_command15->setEnabled(editDelete);
    m_command16->setEnabled(editDelete);
    m_command1->setEnabled(exits);
    m_command4->setEnabled(exits);
}

SitePanel Form14::panel() const
{
    SitePanel p;
    p.Name = m_text[1]->text();
    p.Email = m_text[2]->text();
    p.Addy1 = m_text[3]->text();
    p.Addy2 = m_text[4]->text();
    p.Addy3 = m_text[5]->text();
    p.Addy4 = m_text[6]->text();
    p.Postcode = m_text[7]->text();
    p.SwitchIP = m_text[8]->text();
    p.SwitchPort = m_text[9]->text();
    p.PTUser = m_text[10]->text();
    p.PTPass = m_text[11]->text();
    p.PTName = m_text[12]->text();
    p.VM = m_text[13]->text();
    p.Area = m_text[14]->text();
    p.Mapping = m_combo1->currentText();
    p.System = m_combo2->currentText();
    return p;
}

void Form14::fillPanel(const SitePanel& p)
{
    const QString* values[15] = {nullptr,     &p.Name,       &p.Email,  &p.Addy1,  &p.Addy2,
                                 &p.Addy3,    &p.Addy4,      &p.Postcode, &p.SwitchIP, &p.SwitchPort,
                                 &p.PTUser,   &p.PTPass,     &p.PTName, &p.VM,     &p.Area};
    for (int n = 1; n <= 14; ++n)
        TypingLimit::show(m_text[n], *values[n]);
}

void Form14::setMapping(const QString& mapping)
{
    // No model or layout stored: none chosen, and Save asks for one.
    if (mapping.isEmpty()) {
        m_combo1->setCurrentIndex(-1);
        return;
    }
    int index = m_combo1->findText(mapping, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A layout deleted or renamed since: shown as it is stored, so Save keeps it.
        m_combo1->addItem(mapping);
        index = m_combo1->count() - 1;
    }
    m_combo1->setCurrentIndex(index);
}

void Form14::addSite()
{
    if (!m_permitted)
        return;
    m_frame1->show();
    fillPanel(SitePanel{});
    m_combo1->setCurrentIndex(0);
    m_combo2->setCurrentIndex(0);
    m_editMode = 1;
    // Save and Exit waits for the panel too, so no typed site is dropped.
    setButtons(false, false, false);
    m_command4->setEnabled(true);
}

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
    m_editMode = 2;
    m_editId = id;
    setButtons(false, false, false);
    m_frame1->show();
    const SitePanel stored = SiteService::panelFrom(row);
    fillPanel(stored);
    setMapping(stored.Mapping);
    if (!stored.System.isEmpty())
        m_combo2->setCurrentText(stored.System);
}

void Form14::saveSite()
{
    if (!m_permitted)
        return;
    if (SiteService::atLimit(m_listView1->topLevelItemCount())) {
        MessageBox::show(SiteService::TooManySitesText, ApplicationTitle);
        return;
    }
    const SitePanel typed = panel();
    for (const SiteCheck& check : SiteService::checks(typed)) {
        MessageBox::show(check.text, check.title, MessageBox::Icon::Exclamation);
        if (check.stops)
            return;
    }
    SiteService::SaveOutcome outcome = SiteService::SaveOutcome::Failed;
    QString error;
    onSharedDatabase(
        [&](QString* failure) {
            int id = 0;
            outcome = m_editMode == 1 ? SiteService::add(typed, &id, failure)
                                      : SiteService::change(m_editId, typed, failure);
            return outcome == SiteService::SaveOutcome::Saved;
        },
        &error);
    if (outcome == SiteService::SaveOutcome::AtLimit) {
        MessageBox::show(SiteService::TooManySitesText, ApplicationTitle);
        return;
    }
    if (outcome != SiteService::SaveOutcome::Saved) {
        showFailure(error);
        return;
    }
    loadSites();
    m_frame1->hide();
    m_command14->setEnabled(true);
    m_command1->setEnabled(true);
    m_command4->setEnabled(true);
}

void Form14::cancel()
{
    m_frame1->hide();
    setButtons(true, true, true);
}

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
    run([id](QString* error) { return SiteService::remove(id, error); });
    loadSites();
}

void Form14::applySiteSettings()
{
    if (!m_permitted)
        return;
    if (MessageBox::show(ApplyNowText, ApplyNowTitle, MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        finishApply({});
        return;
    }
    // The restart waits up to a minute for each step: off this thread, with
    // the window painting and its buttons and close box refused meanwhile.
    setButtons(false, false, false);
    const Services::Service collector = collectorService(installationRoot());
    auto failure = std::make_shared<QString>();
    m_restart = QThread::create([collector, failure] { *failure = SiteService::restartCollector(collector); });
    connect(m_restart, &QThread::finished, this, [this, failure] {
        m_restart->deleteLater();
        m_restart = nullptr;
        finishApply(*failure);
    });
    m_restart->start();
}

void Form14::finishApply(const QString& restartFailure)
{
    if (!restartFailure.isEmpty())
        showFailure(QStringLiteral("The collector was not restarted:\n%1").arg(restartFailure));
    MessageBox::show(SavedText, SavedTitle, MessageBox::Icon::Information);
    Forms::Unload(this);
    QString error;
    if (!onSharedDatabase([this](QString* failure) { return SiteService::writeSettingsSaved(m_session.LoggedInUser, failure); },
                          &error))
        showFailure(error);
}
