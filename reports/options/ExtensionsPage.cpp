/*
 * Shows the extension list in ListView1, with the number in column 0 and the description in column
 * 1, for the options window to load and save. Form2 fills it through showExtensions and reads it
 * back through extensions when saving. getFromData replaces the list from a background scan of
 * call data. The Frame4 panel (Text8 and Text9) adds a row or edits a row's description. Each
 * action emits lockRequested(true) when its panel opens and lockRequested(false) when it closes,
 * and listChanged after a change. Every handler asks granted, which reads m_session, so setSession
 * must come before any click.
 */
#include "reports/options/ExtensionsPage.h"

#include "ui_ExtensionsPage.h"

#include "platform/MessageBox.h"
#include "platform/gui/TypingLimit.h"
#include "reports/common/DatabaseJob.h"
#include "reports/common/ListRows.h"
#include "reports/common/ListSorting.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/options/ExtensionDirectory.h"
#include "shared/Database.h"

namespace Reports {

namespace {

// The Frame3 label text while the scan runs. Progress updates append the count of call records
// read.
const QString BuildingText = QStringLiteral("Building Extension List");

} // namespace

ExtensionsPage::ExtensionsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ExtensionsPage>())
{
    m_ui->setupUi(this);
    // Text9, the description box, gets a typing limit of 45.
    TypingLimit::set(m_ui->Text9, 45);
    m_ui->ListView1->setColumnWidth(0, 160);
    sortOnHeaderClick(m_ui->ListView1);

    connect(m_ui->Command2, &QPushButton::clicked, this, &ExtensionsPage::getFromData);
    connect(m_ui->Command3, &QPushButton::clicked, this, &ExtensionsPage::addExtension);
    connect(m_ui->Command5, &QPushButton::clicked, this, &ExtensionsPage::editExtension);
    connect(m_ui->Command6, &QPushButton::clicked, this, &ExtensionsPage::deleteExtension);
    connect(m_ui->Command8, &QPushButton::clicked, this, &ExtensionsPage::saveExtension);
    connect(m_ui->Command7, &QPushButton::clicked, this, &ExtensionsPage::cancelExtension);
    connect(m_ui->ListView1, &QTreeWidget::itemDoubleClicked, this, &ExtensionsPage::doubleClickExtension);
}

ExtensionsPage::~ExtensionsPage() = default;

void ExtensionsPage::setSession(const Session& session)
{
    m_session = &session;
}

OptionsControls ExtensionsPage::controls() const
{
    // The tables are static, so they are built once for every page instance. The frame follows the
    // page's own right and each button follows its action's right.
    static const QList<RightRow<Ui::ExtensionsPage>> rights = {
        {&Ui::ExtensionsPage::Frame2, Right::Extensions},
        {&Ui::ExtensionsPage::Command2, Right::GetFromData},
        {&Ui::ExtensionsPage::Command3, Right::AddExtension},
        {&Ui::ExtensionsPage::Command5, Right::EditExtension},
        {&Ui::ExtensionsPage::Command6, Right::DeleteExtension},
    };
    // Command8 and Command7, the editor's Save and Cancel, are not listed, so they stay usable
    // while the editor holds the window locked.
    static const QList<UiControl<Ui::ExtensionsPage>> locked = {
        &Ui::ExtensionsPage::ListView1,
        &Ui::ExtensionsPage::Command2,
        &Ui::ExtensionsPage::Command3,
        &Ui::ExtensionsPage::Command5,
        &Ui::ExtensionsPage::Command6,
    };
    // The page binds no settings, only rights and locking.
    return bindControls(*m_ui, {}, rights, locked);
}

void ExtensionsPage::showExtensions(const QList<ListRow>& rows)
{
    // Rows are appended after any items already in the list.
    for (const ListRow& row : rows)
        m_ui->ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{row.text, row.sub}));
}

QList<ListRow> ExtensionsPage::extensions() const
{
    QList<ListRow> rows;
    // Rows are read in the current display order, which a header click may have re-sorted.
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_ui->ListView1->topLevelItem(i);
        rows.append({item->text(0), item->text(1)});
    }
    return rows;
}

bool ExtensionsPage::granted(Right::Position right) const
{
    // Both rights are needed. For example, a user with AddExtension but without Extensions is
    // refused.
    return m_session->AccessRights.HasRight(Right::Extensions) && m_session->AccessRights.HasRight(right);
}

void ExtensionsPage::getFromData()
{
    if (!granted(Right::GetFromData))
        return;
    // The busy panel and the lock come before the question, and a No undoes both.
    m_ui->Label7->setText(BuildingText);
    m_ui->Frame3->show();
    m_ui->Frame3->raise();
    emit lockRequested(true);
    if (MessageBox::show(ExtensionDirectory::GetExtensionsQuestion, ExtensionDirectory::GetExtensionsTitle,
                         MessageBox::Icon::Information, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        m_ui->Frame3->hide();
        emit lockRequested(false);
        return;
    }
    // The scan runs on a worker with its own connection name. Progress reports carry a total of 0
    // because the total is not known.
    Job* job = startDatabaseJob(window(), jobDatabaseSettings(), [](JobContext& context, const QString& connection) {
        QStringList numbers;
        QString error;
        const bool read = ExtensionDirectory::scan(
            connection, [&context](qint64 done) { context.progress(done, 0); }, &numbers, &error);
        // On success the numbers travel in result.value and are read back with toStringList when
        // the job finishes.
        return read ? JobResult::done(numbers) : JobResult::failed(error);
    },
                                {m_ui->Frame3});
    // Label7 is the context object, so this connection ends when the label is destroyed.
    connect(job, &Job::progressed, m_ui->Label7, [this](qint64 done) {
        m_ui->Label7->setText(QStringLiteral("%1 (%2 call records read)").arg(BuildingText).arg(done));
    });
    connect(job, &Job::finished, this, [this](const JobResult& result) {
        m_ui->Frame3->hide();
        emit lockRequested(false);
        if (!result.ok) {
            // The list is kept as it was.
            MessageBox::show(result.error, ExtensionDirectory::GetExtensionsTitle, MessageBox::Icon::Exclamation);
            return;
        }
        // The list is replaced only after a successful scan. Scanned numbers get an empty
        // description.
        m_ui->ListView1->clear();
        for (const QString& number : result.value.toStringList())
            m_ui->ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{number, QString()}));
        emit listChanged();
    });
}

void ExtensionsPage::addExtension()
{
    if (!granted(Right::AddExtension))
        return;
    m_ui->Label5->setText(ExtensionDirectory::AddTitle);
    // m_adding picks both the save path and the right checked in saveExtension.
    m_adding = true;
    m_ui->Frame4->show();
    m_ui->Frame4->raise();
    emit lockRequested(true);
    // The number can be typed only when adding. Editing keeps the number and changes the
    // description alone.
    m_ui->Text8->setReadOnly(false);
}

void ExtensionsPage::editExtension()
{
    if (!granted(Right::EditExtension))
        return;
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView1);
    // With nothing selected, Edit does nothing.
    if (!item)
        return;
    m_ui->Text8->setReadOnly(true);
    m_ui->Label5->setText(ExtensionDirectory::EditTitle);
    m_adding = false;
    openEditor(item);
}

void ExtensionsPage::openEditor(const QTreeWidgetItem* item)
{
    m_ui->Text8->setText(item->text(0));
    TypingLimit::show(m_ui->Text9, item->text(1));
    m_ui->Frame4->show();
    m_ui->Frame4->raise();
    emit lockRequested(true);
}

void ExtensionsPage::doubleClickExtension()
{
    if (!granted(Right::EditExtension))
        return;
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView1);
    // The pointer converts to bool, so Edit and Delete are enabled exactly when a row is selected.
    m_ui->Command5->setEnabled(item);
    m_ui->Command6->setEnabled(item);
    if (item)
        openEditor(item);
}

void ExtensionsPage::deleteExtension()
{
    if (!granted(Right::DeleteExtension))
        return;
    // Deleting a QTreeWidgetItem removes it from the tree, and deleting a null pointer does
    // nothing when no row is selected.
    delete selectedRow(m_ui->ListView1);
}

void ExtensionsPage::saveExtension()
{
    // The mode chooses the right. A save in add mode needs AddExtension, and a save in edit mode
    // needs EditExtension.
    if (!granted(m_adding ? Right::AddExtension : Right::EditExtension))
        return;
    if (m_adding) {
        // An empty refusal means the number may be added. It is checked against the rows currently
        // listed.
        const QString refusal = ExtensionDirectory::addRefusal(m_ui->Text8->text(), extensions());
        if (!refusal.isEmpty()) {
            // A refusal returns before the panel closes, so the typed text stays for correcting.
            MessageBox::show(refusal, m_ui->Label5->text(), MessageBox::Icon::Exclamation);
            return;
        }
        addListRow(m_ui->ListView1, {m_ui->Text8->text(), m_ui->Text9->text()});
    } else {
        QTreeWidgetItem* item = selectedRow(m_ui->ListView1);
        if (!item) {
            MessageBox::show(QStringLiteral("No extension is selected."), m_ui->Label5->text(),
                             MessageBox::Icon::Exclamation);
            return;
        }
        // Only column 1 changes, so the edited row keeps its number.
        item->setText(1, m_ui->Text9->text());
    }
    // The panel closes and its boxes clear only after a successful save.
    m_ui->Frame4->hide();
    m_ui->Text8->clear();
    m_ui->Text9->clear();
    emit lockRequested(false);
    emit listChanged();
}

void ExtensionsPage::cancelExtension()
{
    // Cancel leaves Text8 and Text9 as typed and emits no listChanged.
    m_ui->Frame4->hide();
    emit lockRequested(false);
}

} // namespace Reports
