/*
 * The call costings window. The constructor wires the buttons, loads the tariff only when the user
 * has the right, sets the billing option from the Billing setting, and installs a LabelEdit that
 * checks rates typed into column 1. listedRows turns the list into CostingRows. save validates
 * them with CallCostingsService::check, stores them through onSharedDatabase, then shows the rates
 * as stored and writes the billing setting. m_tariffRead is set only by a successful read, so a
 * window that could not read the tariff never overwrites it.
 */
#include "reports/costing/Form17.h"

#include "ui_Form17.h"

#include "platform/MessageBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/UnreadLists.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowRight.h"
#include "reports/costing/Billing.h"
#include "reports/costing/LabelEdit.h"
#include "reports/costing/TariffList.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/Rights.h"
#include "shared/Settings.h"

#include <QFileDialog>

namespace Reports {

namespace {

// Shown when the Settings write fails after the tariff has already been committed.
const QString BillingNotWritten =
    QStringLiteral("The call costings were saved, but the billing option could not be written.");

void showProblem(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form17::Form17(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_permitted(session.AccessRights.HasRight(Right::CallCostings)), m_ui(std::make_unique<Ui::Form17>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    setUpTariffList(m_ui->ListView1, 180);

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form17::save);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form17::chooseFile);
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form17::createNew);
    connect(m_ui->Command5, &QPushButton::clicked, this, &Form17::add);
    connect(m_ui->Command6, &QPushButton::clicked, this, &Form17::removeSelected);
    connectCloseButton(m_ui->Command1, this);
    returnsToOptionsForm(this);

    if (m_permitted)
        loadTariff();
    else
        closeWhenShownWithoutRight(this, NotPermitted);
    // Only PerSecond checks Option2; any other unit checks Option1. This runs even without the
    // right.
    const BillingUnit billing = billingUnit(BillingRule::CostingsWindow, Settings::text(Setting::Billing));
    (billing == BillingUnit::PerSecond ? m_ui->Option2 : m_ui->Option1)->setChecked(true);
    m_editor = new LabelEdit(this);
    m_editor->Init(m_ui->ListView1);
    // A rate is refused as it is typed into its cell.
    m_editor->setCheck([](int row, int column, const QString& text) -> std::optional<QString> {
        if (column != 1)
            return std::nullopt;
        return CallCostingsService::rateProblem(QStringLiteral("Row %1").arg(row + 1), text);
    });
}

Form17::~Form17() = default;

void Form17::loadTariff()
{
    Tariff tariff;
    QString error;
    // On failure the list stays empty, m_tariffRead stays false and the read error is shown.
    if (!onSharedDatabase([&tariff](QString* e) { return CallCostingsService::load(&tariff, e); }, &error)) {
        UnreadLists unread;
        unread.add(QStringLiteral("the call costings"), error);
        unread.say();
        return;
    }
    m_tariffRead = true;
    m_ui->Text1->setText(tariff.standardCost);
    for (const CostingRow& row : tariff.rows)
        appendRow(row);
}

void Form17::appendRow(const CostingRow& row)
{
    auto* item = new QTreeWidgetItem(m_ui->ListView1, QStringList{row.number, row.cost});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // A row from a file line without a rate has no Cost cell.
    item->setData(1, Qt::UserRole, !row.hasCost);
}

QList<CostingRow> Form17::listedRows() const
{
    m_editor->SetText(); // a cell being edited counts as typed
    QList<CostingRow> rows;
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_ui->ListView1->topLevelItem(i);
        // For example, a file line with two fields gives a row marked with no text, so hasCost is
        // false. If "2" is then typed into it, hasCost becomes true.
        const bool noCost = item->data(1, Qt::UserRole).toBool() && item->text(1).isEmpty();
        rows.append({item->text(0), item->text(1), !noCost});
    }
    return rows;
}

void Form17::save()
{
    if (!m_permitted)
        return;
    const QList<CostingRow> rows = listedRows();
    const QString standardCost = m_ui->Text1->text();
    // Validation comes before the m_tariffRead check, so bad rows are reported even in a window
    // that cannot save.
    if (const std::optional<CallCostingsService::RowProblem> problem = CallCostingsService::check(rows, standardCost)) {
        // Row -1 means the standard cost, so focus goes to Text1 instead of a list row.
        if (problem->row >= 0) {
            m_ui->ListView1->setCurrentItem(m_ui->ListView1->topLevelItem(problem->row));
            m_ui->ListView1->scrollToItem(m_ui->ListView1->currentItem());
        } else {
            m_ui->Text1->setFocus();
        }
        showProblem(problem->message);
        return;
    }
    if (!m_tariffRead) {
        showProblem(NotReadNotSaved);
        return;
    }
    QString error;
    const auto saveRows = [&](QString* e) { return CallCostingsService::save(DbConnection, rows, standardCost, e); };
    if (!onSharedDatabase(saveRows, &error)) {
        showProblem(error);
        return;
    }
    // The list shows the rates as they are now stored.
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_ui->ListView1->topLevelItem(i);
        // Cells show the stored form, for example "1.5" becomes "1.50", and the rate-less marks
        // are cleared.
        item->setText(1, CallCostingsService::storedRate(item->text(1)));
        item->setData(1, Qt::UserRole, false);
    }
    m_ui->Text1->setText(CallCostingsService::storedRate(standardCost));
    const BillingUnit billing = m_ui->Option2->isChecked() ? BillingUnit::PerSecond : BillingUnit::PerMinute;
    // Any nonzero return counts as failure. The tariff is already committed by then.
    if (Settings::write(Setting::Billing, billingValue(billing)) != 0) {
        showProblem(BillingNotWritten);
        return;
    }
    MessageBox::show(CallCostingsService::CostingsSaved, ReportsTitle, MessageBox::Icon::Information);
    // The access log is written only after the tariff and the billing setting are both stored.
    const QString user = m_session.LoggedInUser;
    if (!writeAccessLogRow(user, AccessLogEvent::SavedCallCostings, &error))
        showProblem(error);
}

void Form17::chooseFile()
{
    if (!m_permitted)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select Costings File"), QString(),
                                                      QStringLiteral("Orvane Costings File (*.costing)"));
    // An empty path means the dialog was cancelled, so nothing happens.
    if (!path.isEmpty())
        populateFromFile(path);
}

void Form17::populateFromFile(const QString& path)
{
    if (!m_permitted)
        return;
    QList<CostingRow> rows;
    QString error;
    if (!CallCostingsService::readCostingFile(path, &rows, &error)) {
        showProblem(error);
        return;
    }
    // Rows are appended to those already listed, so duplicate prefixes are caught only by check at
    // Save.
    for (const CostingRow& row : rows)
        appendRow(row);
    MessageBox::show(CallCostingsService::FileImported, ReportsTitle, MessageBox::Icon::Information);
}

void Form17::createNew()
{
    if (!m_permitted)
        return;
    // Commits the open cell edit before the items are deleted. Nothing is stored until Save.
    m_editor->SetText();
    m_ui->ListView1->clear();
    m_ui->Text1->setText(QStringLiteral("0.00"));
}

void Form17::add()
{
    if (!m_permitted)
        return;
    // Both the prefix and the rate must be typed. Only the rate is checked here; the prefix is
    // checked by check at Save.
    if (m_ui->Text2->text().isEmpty() || m_ui->Text3->text().isEmpty())
        return;
    if (const std::optional<QString> bad = CallCostingsService::rateProblem(QStringLiteral("Cost"), m_ui->Text3->text())) {
        m_ui->Text3->setFocus();
        m_ui->Text3->selectAll();
        showProblem(*bad);
        return;
    }
    appendRow({m_ui->Text2->text(), m_ui->Text3->text()});
    m_ui->Text2->clear();
    m_ui->Text3->clear();
}

// Removes only the first selected item, after committing any open edit.
void Form17::removeSelected()
{
    if (!m_permitted)
        return;
    const QList<QTreeWidgetItem*> selected = m_ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    m_editor->SetText();
    delete selected.first();
}

} // namespace Reports
