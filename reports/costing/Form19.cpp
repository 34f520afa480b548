/*
 * The call cost mappings window, built on CostMapService. The constructor loads the map only when
 * the user has the right, and sets m_mapRead only when that read succeeds, which gates save. save
 * validates charges with firstBadCharge, then shows Frame2 and disables the four buttons while the
 * rewrite runs. Populate appends every area code from tblareaproviders with charge "L", and Clear
 * empties the list without storing anything.
 */
#include "reports/costing/Form19.h"

#include "ui_Form19.h"

#include "platform/MessageBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/Session.h"
#include "reports/common/UnreadLists.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowRight.h"
#include "reports/costing/LabelEdit.h"
#include "reports/costing/TariffList.h"
#include "shared/Rights.h"

#include <QTreeWidget>

namespace Reports {

namespace {

void showProblem(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form19::Form19(Session& session, QWidget* parent)
    : QWidget(parent), m_permitted(session.AccessRights.HasRight(Right::CallCostMappings)), m_ui(std::make_unique<Ui::Form19>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    setUpTariffList(m_ui->ListView1, 160);
    // Frame2 stays hidden except while a save runs.
    m_ui->Frame2->hide();
    // These buttons are disabled by setBusy during a save.
    m_buttons = {m_ui->Command2, m_ui->Command3, m_ui->Command4, m_ui->Command1};

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form19::save);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form19::populateFromDb);
    // Clear empties only the list; the table changes only at Save.
    connect(m_ui->Command4, &QPushButton::clicked, this, [this] {
        if (m_permitted)
            m_ui->ListView1->clear();
    });
    connectCloseButton(m_ui->Command1, this);
    returnsToOptionsForm(this);

    QList<CostMapRow> rows;
    QString error;
    if (!m_permitted) {
        closeWhenShownWithoutRight(this, NotPermitted);
    } else if (onSharedDatabase([&rows](QString* e) { return CostMapService::load(&rows, e); }, &error)) {
        for (const CostMapRow& row : rows)
            appendRow(row);
        m_mapRead = true;
    } else {
        UnreadLists unread;
        unread.add(QStringLiteral("the cost map"), error);
        unread.say();
    }
    m_editor = new LabelEdit(this);
    m_editor->Init(m_ui->ListView1);
}

Form19::~Form19() = default;

void Form19::appendRow(const CostMapRow& row)
{
    auto* item = new QTreeWidgetItem(m_ui->ListView1, QStringList{row.area, row.charge});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// Rows take the default hasCharge true, so firstBadCharge judges them by the length of the charge
// alone.
QList<CostMapRow> Form19::listedRows() const
{
    m_editor->SetText(); // a cell being edited counts as typed
    QList<CostMapRow> rows;
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_ui->ListView1->topLevelItem(i);
        rows.append({item->text(0), item->text(1)});
    }
    return rows;
}

void Form19::setBusy(bool busy)
{
    m_ui->Frame2->setVisible(busy);
    for (QPushButton* button : m_buttons)
        button->setEnabled(!busy);
}

void Form19::save()
{
    if (!m_permitted)
        return;
    const QList<CostMapRow> rows = listedRows();
    // The bad row is selected and scrolled into view.
    if (const std::optional<int> bad = CostMapService::firstBadCharge(rows)) {
        m_ui->ListView1->setCurrentItem(m_ui->ListView1->topLevelItem(*bad));
        m_ui->ListView1->scrollToItem(m_ui->ListView1->currentItem());
        MessageBox::show(CostMapService::CostMapError, ReportsTitle, MessageBox::Icon::Critical);
        return;
    }
    if (!m_mapRead) {
        showProblem(NotReadNotSaved);
        return;
    }
    // Busy is shown during the save and cleared before either outcome is reported.
    setBusy(true);
    QString error;
    const bool saved = onSharedDatabase([&rows](QString* e) { return CostMapService::save(rows, e); }, &error);
    setBusy(false);
    if (!saved) {
        showProblem(error);
        return;
    }
    MessageBox::show(CostMapService::CostMapSaved, ReportsTitle, MessageBox::Icon::Information);
}

void Form19::populateFromDb()
{
    if (!m_permitted)
        return;
    QList<CostMapRow> rows;
    QString error;
    // areaCodes fills a local list, so a failed read leaves the window's list unchanged. A
    // successful read appends to it and does not replace it.
    if (!onSharedDatabase([&rows](QString* e) { return CostMapService::areaCodes(&rows, e); }, &error)) {
        showProblem(error);
        return;
    }
    for (const CostMapRow& row : rows)
        appendRow(row);
}

} // namespace Reports
