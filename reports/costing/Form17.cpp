#include "reports/costing/Form17.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowRight.h"
#include "reports/costing/LabelEdit.h"
#include "reports/costing/TariffList.h"
#include "shared/AccessLog.h"
#include "shared/WindowHelpers.h"
#include "shared/modReg.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

constexpr int ClientWidth = 660;
constexpr int ClientHeight = 470;

const QString BillingNotWritten =
    QStringLiteral("The call costings were saved, but the billing option could not be written.");

void showProblem(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form17::Form17(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_permitted(session.AccessRights.HasRight(CostingsRight))
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Call Costings"), {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    addControl<QLabel>(this, "Label2",
                       QStringLiteral("This screen controls the costings produced in reports. These should match "
                                      "the amount you pay in your contract to give an accurate figure. All "
                                      "costings should be entered in pence."),
                       {12, 62, ClientWidth - 24, 40})
        ->setWordWrap(true);

    m_listView1 = addTariffList(this, QStringLiteral("Call Costings"), {8, 106, 396, 300},
                                {QStringLiteral("Destination"), QStringLiteral("Cost")}, 180);

    constexpr int Left = 420;
    constexpr int Width = ClientWidth - 12 - Left;
    constexpr int BoxLeft = 530;
    constexpr int BoxWidth = ClientWidth - 12 - BoxLeft;
    addControl<QLabel>(this, "Label3", QStringLiteral("Standard Cost:"), {Left, 116, 106, 24});
    m_text1 = addControl<QLineEdit>(this, "Text1", {}, {BoxLeft, 116, BoxWidth, 24});
    m_option1 = addControl<QRadioButton>(this, "Option1", QStringLiteral("Per Minute Billing"), {Left, 150, Width, 24});
    m_option2 = addControl<QRadioButton>(this, "Option2", QStringLiteral("Per Second Billing"), {Left, 176, Width, 24});
    addControl<QLabel>(this, "Label4", QStringLiteral("Number:"), {Left, 216, 106, 24});
    m_text2 = addControl<QLineEdit>(this, "Text2", {}, {BoxLeft, 216, BoxWidth, 24});
    addControl<QLabel>(this, "Label5", QStringLiteral("Cost:"), {Left, 246, 106, 24});
    m_text3 = addControl<QLineEdit>(this, "Text3", {}, {BoxLeft, 246, BoxWidth, 24});
    constexpr int HalfWidth = (Width - 8) / 2;
    auto* command5 = addControl<QPushButton>(this, "Command5", QStringLiteral("Add"), {Left, 280, HalfWidth, 30});
    auto* command6 =
        addControl<QPushButton>(this, "Command6", QStringLiteral("Delete"), {Left + HalfWidth + 8, 280, HalfWidth, 30});
    auto* command4 = addControl<QPushButton>(this, "Command4", QStringLiteral("Create New"), {Left, 330, Width, 30});
    auto* command3 =
        addControl<QPushButton>(this, "Command3", QStringLiteral("Populate From File"), {Left, 366, Width, 30});

    WindowHeader::addRule(this, "Line2", 414);
    auto* command2 = addControl<QPushButton>(this, "Command2", QStringLiteral("Save Costings"), {12, 426, 140, 32});
    auto* command1 = addControl<QPushButton>(this, "Command1", QStringLiteral("Exit Costings Screen"),
                                             {ClientWidth - 172, 426, 160, 32},
                                             QStringLiteral("Close and save changes"));

    connect(command2, &QPushButton::clicked, this, &Form17::save);
    connect(command3, &QPushButton::clicked, this, &Form17::chooseFile);
    connect(command4, &QPushButton::clicked, this, &Form17::createNew);
    connect(command5, &QPushButton::clicked, this, &Form17::add);
    connect(command6, &QPushButton::clicked, this, &Form17::removeSelected);
    connectCloseButton(command1, this);
    returnsToOptionsForm(this);

    if (m_permitted)
        loadTariff();
    else
        closeWhenShownWithoutRight(this, NotPermitted);
    (CallCostingsService::perSecondBilling(readProductValue(QStringLiteral("Billing"))) ? m_option2 : m_option1)
        ->setChecked(true);
    m_editor = new LabelEdit(this);
    m_editor->Init(m_listView1);
    // A rate is refused as it is typed into its cell.
    m_editor->setCheck([](int row, int column, const QString& text) -> std::optional<QString> {
        if (column != 1)
            return std::nullopt;
        return CallCostingsService::rateProblem(QStringLiteral("Row %1").arg(row + 1), text);
    });
}

void Form17::loadTariff()
{
    Tariff tariff;
    QString error;
    if (!onSharedDatabase([&tariff](QString* e) { return CallCostingsService::load(&tariff, e); }, &error)) {
        showProblem(error);
        return;
    }
    m_text1->setText(tariff.standardCost);
    for (const CostingRow& row : tariff.rows)
        appendRow(row);
}

void Form17::appendRow(const CostingRow& row)
{
    auto* item = new QTreeWidgetItem(m_listView1, QStringList{row.number, row.cost});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // A row from a file line without a rate has no Cost cell.
    item->setData(1, Qt::UserRole, !row.hasCost);
}

QList<CostingRow> Form17::listedRows() const
{
    m_editor->SetText();   // a cell being edited counts as typed
    QList<CostingRow> rows;
    for (int i = 0; i < m_listView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_listView1->topLevelItem(i);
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
    const QString standardCost = m_text1->text();
    if (const std::optional<CallCostingsService::RowProblem> problem = CallCostingsService::check(rows, standardCost)) {
        if (problem->row >= 0) {
            m_listView1->setCurrentItem(m_listView1->topLevelItem(problem->row));
            m_listView1->scrollToItem(m_listView1->currentItem());
        } else {
            m_text1->setFocus();
        }
        showProblem(problem->message);
        return;
    }
    QString error;
    if (!onSharedDatabase([&](QString* e) { return CallCostingsService::save(rows, standardCost, e); }, &error)) {
        showProblem(error);
        return;
    }
    // The list shows the rates as they are now stored.
    for (int i = 0; i < m_listView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_listView1->topLevelItem(i);
        item->setText(1, CallCostingsService::storedRate(item->text(1)));
        item->setData(1, Qt::UserRole, false);
    }
    m_text1->setText(CallCostingsService::storedRate(standardCost));
    if (writeProductValue(QStringLiteral("Billing"), CallCostingsService::billingValue(m_option2->isChecked())) != 0) {
        showProblem(BillingNotWritten);
        return;
    }
    MessageBox::show(CallCostingsService::CostingsSaved, ReportsTitle, MessageBox::Icon::Information);
    const QString user = m_session.LoggedInUser;
    if (!onSharedDatabase([&user](QString* e) { return WriteAccessLog(user, AccessLogEvent::SavedCallCostings, e); },
                          &error))
        showProblem(error);
}

void Form17::chooseFile()
{
    if (!m_permitted)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select Costings File"), QString(),
                                                      QStringLiteral("Orvane Costings File (*.costing)"));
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
    for (const CostingRow& row : rows)
        appendRow(row);
    MessageBox::show(CallCostingsService::FileImported, ReportsTitle, MessageBox::Icon::Information);
}

void Form17::createNew()
{
    if (!m_permitted)
        return;
    m_editor->SetText();
    m_listView1->clear();
    m_text1->setText(QStringLiteral("0.00"));
}

void Form17::add()
{
    if (!m_permitted)
        return;
    if (m_text2->text().isEmpty() || m_text3->text().isEmpty())
        return;
    if (const std::optional<QString> bad = CallCostingsService::rateProblem(QStringLiteral("Cost"), m_text3->text())) {
        m_text3->setFocus();
        m_text3->selectAll();
        showProblem(*bad);
        return;
    }
    appendRow({m_text2->text(), m_text3->text()});
    m_text2->clear();
    m_text3->clear();
}

void Form17::removeSelected()
{
    if (!m_permitted)
        return;
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    if (selected.isEmpty())
        return;
    m_editor->SetText();
    delete selected.first();
}
