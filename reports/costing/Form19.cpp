#include "reports/costing/Form19.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/Session.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowRight.h"
#include "reports/costing/LabelEdit.h"
#include "reports/costing/TariffList.h"
#include "shared/WindowHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int ClientWidth = 520;
constexpr int ClientHeight = 470;

void showProblem(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form19::Form19(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_permitted(session.AccessRights.HasRight(CostMappingsRight))
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Call Cost Mappings"),
                              {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    addControl<QLabel>(this, "Label2",
                       QStringLiteral("This screen controls how costs are mapped to area codes. Under Charge, "
                                      "enter L for Local, N for National, M for Mobile and P for Premium."),
                       {12, 62, ClientWidth - 24, 40})
        ->setWordWrap(true);

    m_listView1 = addTariffList(this, QStringLiteral("Call Cost Map"), {8, 106, 330, 300},
                                {QStringLiteral("Area"), QStringLiteral("Charge")}, 160);

    constexpr int Left = 350;
    constexpr int Width = ClientWidth - 12 - Left;
    auto* command3 =
        addControl<QPushButton>(this, "Command3", QStringLiteral("Populate From DB"), {Left, 116, Width, 30});
    auto* command4 = addControl<QPushButton>(this, "Command4", QStringLiteral("Create New"), {Left, 152, Width, 30});

    m_frame2 = addControl<QGroupBox>(this, "Frame2", {}, {Left, 200, Width, 50});
    addControl<QLabel>(m_frame2, "Label3", QStringLiteral("Please Wait..."), {4, 10, Width - 8, 30})
        ->setAlignment(Qt::AlignCenter);
    m_frame2->hide();

    WindowHeader::addRule(this, "Line2", 414);
    auto* command2 = addControl<QPushButton>(this, "Command2", QStringLiteral("Save Costings"), {12, 426, 140, 32});
    auto* command1 = addControl<QPushButton>(this, "Command1", QStringLiteral("Exit Costings Screen"),
                                             {ClientWidth - 172, 426, 160, 32},
                                             QStringLiteral("Close and save changes"));
    m_buttons = {command2, command3, command4, command1};

    connect(command2, &QPushButton::clicked, this, &Form19::save);
    connect(command3, &QPushButton::clicked, this, &Form19::populateFromDb);
    connect(command4, &QPushButton::clicked, this, [this] {
        if (m_permitted)
            m_listView1->clear();
    });
    connectCloseButton(command1, this);
    returnsToOptionsForm(this);

    QList<CostMapRow> rows;
    QString error;
    if (!m_permitted) {
        closeWhenShownWithoutRight(this, NotPermitted);
    } else if (onSharedDatabase([&rows](QString* e) { return CostMapService::load(&rows, e); }, &error)) {
        for (const CostMapRow& row : rows)
            appendRow(row);
    } else {
        showProblem(error);
    }
    m_editor = new LabelEdit(this);
    m_editor->Init(m_listView1);
}

void Form19::appendRow(const CostMapRow& row)
{
    auto* item = new QTreeWidgetItem(m_listView1, QStringList{row.area, row.charge});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

QList<CostMapRow> Form19::listedRows() const
{
    m_editor->SetText();   // a cell being edited counts as typed
    QList<CostMapRow> rows;
    for (int i = 0; i < m_listView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_listView1->topLevelItem(i);
        rows.append({item->text(0), item->text(1)});
    }
    return rows;
}

void Form19::setBusy(bool busy)
{
    m_frame2->setVisible(busy);
    for (QPushButton* button : m_buttons)
        button->setEnabled(!busy);
}

void Form19::save()
{
    if (!m_permitted)
        return;
    const QList<CostMapRow> rows = listedRows();
    if (const std::optional<int> bad = CostMapService::firstBadCharge(rows)) {
        m_listView1->setCurrentItem(m_listView1->topLevelItem(*bad));
        m_listView1->scrollToItem(m_listView1->currentItem());
        MessageBox::show(CostMapService::CostMapError, ReportsTitle, MessageBox::Icon::Critical);
        return;
    }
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
    if (!onSharedDatabase([&rows](QString* e) { return CostMapService::areaCodes(&rows, e); }, &error)) {
        showProblem(error);
        return;
    }
    for (const CostMapRow& row : rows)
        appendRow(row);
}
