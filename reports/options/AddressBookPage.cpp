/*
 * Runs the address-book page of the options window: a two-column list of names and numbers, and
 * one editor frame (Frame14) used for both adding and editing, the mode told apart by Label22's
 * text. setSession must be called before any button is used, because every action first checks the
 * session's AddressBook right. Single changes and re-reads go through onSharedDatabase on
 * DbConnection. An import runs as a database job on its own connection, and its finished handler
 * refills the list.
 */
#include "reports/options/AddressBookPage.h"

#include "ui_AddressBookPage.h"

#include "platform/MessageBox.h"
#include "reports/common/DatabaseJob.h"
#include "reports/common/ListRows.h"
#include "reports/common/ListSorting.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/options/AddressBook.h"
#include "shared/Database.h"
#include "shared/Rights.h"

#include <QFileDialog>

namespace Reports {

AddressBookPage::AddressBookPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::AddressBookPage>())
{
    m_ui->setupUi(this);
    // Widens the name column to 160.
    m_ui->ListView5->setColumnWidth(0, 160);
    sortOnHeaderClick(m_ui->ListView5);
    // The import file chooser opens over the page's window. Cancelling yields an empty path, which
    // importNumbers ignores.
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(window(), AddressBook::ImportTitle, {}, AddressBook::ImportFilter);
    };

    connect(m_ui->Command26, &QPushButton::clicked, this, &AddressBookPage::addNumber);
    connect(m_ui->Command27, &QPushButton::clicked, this, &AddressBookPage::editNumber);
    connect(m_ui->Command28, &QPushButton::clicked, this, &AddressBookPage::deleteNumber);
    connect(m_ui->Command29, &QPushButton::clicked, this, &AddressBookPage::importNumbers);
    connect(m_ui->Command30, &QPushButton::clicked, this, &AddressBookPage::saveNumber);
    // Cancel only hides the editor and saves nothing.
    connect(m_ui->Command31, &QPushButton::clicked, m_ui->Frame14, &QWidget::hide);
    connect(m_ui->ListView5, &QTreeWidget::itemSelectionChanged, this, &AddressBookPage::selectionChanged);
}

AddressBookPage::~AddressBookPage() = default;

void AddressBookPage::setSession(const Session& session)
{
    m_session = &session;
}

OptionsControls AddressBookPage::controls() const
{
    // Each of the four buttons and Frame13 is tied to Right::AddressBook.
    static const QList<RightRow<Ui::AddressBookPage>> rights = {
        {&Ui::AddressBookPage::Command26, Right::AddressBook},
        {&Ui::AddressBookPage::Command27, Right::AddressBook},
        {&Ui::AddressBookPage::Command28, Right::AddressBook},
        {&Ui::AddressBookPage::Command29, Right::AddressBook},
        {&Ui::AddressBookPage::Frame13, Right::AddressBook},
    };
    return bindControls(*m_ui, {}, rights, {});
}

// Appends without clearing. Callers clear the list first when they replace it.
void AddressBookPage::showNumbers(const QList<ListRow>& rows)
{
    for (const ListRow& row : rows)
        m_ui->ListView5->addTopLevelItem(new QTreeWidgetItem(QStringList{row.text, row.sub}));
}

void AddressBookPage::reloadNumbers()
{
    QList<ListRow> book;
    QString error;
    if (!onSharedDatabase([&](QString* why) { return AddressBook::readAll(DbConnection, &book, why); }, &error)) {
        MessageBox::show(error, ReportsTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // Cleared only after a successful read, so a failed read keeps the rows already shown.
    m_ui->ListView5->clear();
    showNumbers(book);
    // Clearing drops the selection, so the Edit and Delete buttons are set again.
    selectionChanged();
}

bool AddressBookPage::granted() const
{
    return m_session->AccessRights.HasRight(Right::AddressBook);
}

void AddressBookPage::addNumber()
{
    if (!granted())
        return;
    m_ui->Label22->setText(AddressBook::AddTitle);
    m_ui->Frame14->show();
    m_ui->Frame14->raise();
    m_ui->Text17->clear();
    m_ui->Text18->clear();
    // A new number is typed. When editing, the number stays read-only, because rename looks rows
    // up by it.
    m_ui->Text18->setReadOnly(false);
}

void AddressBookPage::editNumber()
{
    if (!granted())
        return;
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView5);
    if (!item)
        return;
    m_ui->Label22->setText(AddressBook::EditTitle);
    m_ui->Frame14->show();
    m_ui->Frame14->raise();
    m_ui->Text17->setText(item->text(0));
    m_ui->Text18->setText(item->text(1));
    m_ui->Text18->setReadOnly(true);
}

void AddressBookPage::saveNumber()
{
    if (!granted())
        return;
    // The editor's mode comes from its title. A title matching neither mode just hides the frame.
    const QString title = m_ui->Label22->text();
    const QString name = m_ui->Text17->text();
    const QString number = m_ui->Text18->text();
    QString error;
    if (title == AddressBook::EditTitle) {
        if (!onSharedDatabase([&](QString* why) { return AddressBook::rename(number, name, why); }, &error)) {
            // On failure the editor stays open, so the typed values are kept.
            MessageBox::show(error, title, MessageBox::Icon::Exclamation);
            return;
        }
        // Every listed row with the number is renamed, just as rename updates every stored row
        // with it.
        for (int i = 0; i < m_ui->ListView5->topLevelItemCount(); ++i) {
            if (m_ui->ListView5->topLevelItem(i)->text(1) == number)
                m_ui->ListView5->topLevelItem(i)->setText(0, name);
        }
    } else if (title == AddressBook::AddTitle) {
        const auto outcome = onSharedDatabase<AddressBook::Outcome>(
            AddressBook::Outcome::Failed, [&](QString* why) { return AddressBook::add(name, number, why); }, &error);
        if (outcome == AddressBook::Outcome::InUse) {
            MessageBox::show(AddressBook::InUseMessage, title, MessageBox::Icon::Critical);
            return;
        }
        if (outcome == AddressBook::Outcome::Failed) {
            MessageBox::show(error, title, MessageBox::Icon::Exclamation);
            return;
        }
        // Perhaps added: the editor closes as after an add, and the list
        // read again shows whether the number is there.
        if (outcome == AddressBook::Outcome::Unknown) {
            MessageBox::show(error, title, MessageBox::Icon::Exclamation);
            reloadNumbers();
        } else {
            // Done: the row is appended without reading the table again.
            addListRow(m_ui->ListView5, {name, number});
        }
    }
    m_ui->Frame14->hide();
}

void AddressBookPage::deleteNumber()
{
    if (!granted())
        return;
    QTreeWidgetItem* item = selectedRow(m_ui->ListView5);
    if (!item)
        return;
    const QString name = item->text(0);
    const QString number = item->text(1);
    if (MessageBox::show(AddressBook::deleteQuestion(name), AddressBook::DeleteTitle, MessageBox::Icon::Information,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    QString error;
    const auto outcome = onSharedDatabase<AddressBook::Outcome>(
        AddressBook::Outcome::Failed, [&](QString* why) { return AddressBook::remove(name, number, why); }, &error);
    // Unknown re-reads the list, because the row may or may not still be stored.
    if (outcome != AddressBook::Outcome::Done) {
        MessageBox::show(error, AddressBook::DeleteTitle, MessageBox::Icon::Exclamation);
        if (outcome == AddressBook::Outcome::Unknown)
            reloadNumbers();
        return;
    }
    // Only the selected item goes, matching remove, which deletes one stored row.
    delete item;
}

void AddressBookPage::importNumbers()
{
    if (!granted())
        return;
    const QString path = m_chooseFile();
    if (path.isEmpty())
        return;
    struct Imported {
        AddressBook::ImportPlan plan;
        QList<ListRow> book;
    };
    // Shared by the worker and the finished handler, so the plan and book stay alive until both
    // are done.
    auto imported = std::make_shared<Imported>();
    // The job's own connection settings are used, not DbConnection.
    Job* job = startDatabaseJob(window(), jobDatabaseSettings(), [path, imported](JobContext&, const QString& connection) {
        QString error;
        bool unknown = false;
        // A failure carries whether its outcome is unknown.
        if (!AddressBook::import(connection, path, &imported->plan, &error, &unknown))
            return JobResult{false, error, unknown};
        if (!AddressBook::readAll(connection, &imported->book, &error))
            return JobResult::failed(QStringLiteral("The numbers were imported, but ") + error);
        return JobResult::done();
    });
    connect(job, &Job::finished, this, [this, imported](const JobResult& result) {
        if (!result.ok) {
            MessageBox::show(result.error, AddressBook::ImportTitle, MessageBox::Icon::Exclamation);
            // Only an unknown commit outcome re-reads the list.
            if (result.value.toBool())
                reloadNumbers();
            return;
        }
        // The list becomes the book as read after the import, including rows others added.
        m_ui->ListView5->clear();
        showNumbers(imported->book);
        selectionChanged();
        MessageBox::show(AddressBook::ImportCompleteMessage, ReportsTitle, MessageBox::Icon::Information);
        // A second message appears only when some lines were skipped.
        if (imported->plan.skipped())
            MessageBox::show(imported->plan.skippedMessage(), ReportsTitle, MessageBox::Icon::Information);
    });
}

void AddressBookPage::selectionChanged()
{
    // Edit and Delete are enabled only while a row is selected.
    const bool selected = selectedRow(m_ui->ListView5);
    m_ui->Command27->setEnabled(selected);
    m_ui->Command28->setEnabled(selected);
}

} // namespace Reports
