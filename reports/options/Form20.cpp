#include "reports/options/Form20.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/options/AccessLogService.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/Twips.h"
#include "reports/common/WindowHeader.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Reports {

namespace {

constexpr int ClientWidth = 660;
constexpr int ClientHeight = 440;

struct ColumnDesign {
    const char* heading;
    int twips;
    bool centred;
    const char* widest;   // the widest value the column holds, when known
};

// A column given no width of its own is one inch wide.
constexpr int DefaultColumnTwips = 1440;

const ColumnDesign Columns[] = {
    {"Date", 1000, false, "00/00/0000"},
    {"Time", 900, true, "00:00"},
    {"User", DefaultColumnTwips, true, ""},
    {"Description", 5330, false, ""},
};

// The column's width, widened where this system's font needs more room for
// the column's widest value than the design gave it.
int columnWidth(const QTreeWidget* list, const ColumnDesign& column)
{
    constexpr int CellPadding = 12;
    const int needed = *column.widest ? list->fontMetrics().horizontalAdvance(QLatin1String(column.widest)) + CellPadding : 0;
    return qMax(twipsToPixels(column.twips), needed);
}

void showFailure(const QString& text)
{
    MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace

Form20::Form20(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_permitted(AccessLogService::mayOpen(session.LoggedInUser))
{
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Access Logging"), {ClientWidth, ClientHeight});

    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    auto* label2 = new QLabel(
        QStringLiteral("This screen shows all items in the access log created by the reporting tool."), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(12, 64, ClientWidth - 24, 22);

    auto* frame1 = new QGroupBox(QStringLiteral("Access Log"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(8, 90, ClientWidth - 16, 286);
    m_listView1 = new QTreeWidget(frame1);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setAlternatingRowColors(true);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* frameLayout = new QVBoxLayout(frame1);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    frameLayout->addWidget(m_listView1);

    // Two thin rules set the buttons apart from the list.
    WindowHeader::addRule(this, "Line2", 384);
    WindowHeader::addRule(this, "Line3", ClientHeight - 4);

    m_command2 = new QPushButton(QStringLiteral("Export Log"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(12, 396, 120, 32);
    m_command3 = new QPushButton(QStringLiteral("Clear Log"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    m_command3->setGeometry(140, 396, 120, 32);
    auto* command1 = new QPushButton(QStringLiteral("Exit Logging Screen"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setToolTip(QStringLiteral("Close and save changes"));
    command1->setGeometry(ClientWidth - 172, 396, 160, 32);

    connect(m_command2, &QPushButton::clicked, this, &Form20::exportLog);
    connect(m_command3, &QPushButton::clicked, this, &Form20::clearLog);
    connectCloseButton(command1, this);
    returnsToOptionsForm(this);

    // Load: the columns, then the rows (only for the Administrator).
    QStringList headings;
    for (const ColumnDesign& column : Columns)
        headings << QString::fromLatin1(column.heading);
    m_listView1->setHeaderLabels(headings);
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        m_listView1->setColumnWidth(i, columnWidth(m_listView1, Columns[i]));
        if (Columns[i].centred)
            m_listView1->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    m_command2->setEnabled(m_permitted);
    m_command3->setEnabled(m_permitted);
    if (m_permitted)
        listRows();
}

Form20* Form20::open(Session& session)
{
    if (!AccessLogService::mayOpen(session.LoggedInUser)) {
        showFailure(NotAdministrator);
        return nullptr;
    }
    Form20* window = showWindow<Form20>(session);
    Forms::Hide(QStringLiteral("Form2"));
    return window;
}

void Form20::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown by any other way for someone else: say so and go back.
    if (!m_permitted) {
        QTimer::singleShot(0, this, [this] {
            showFailure(NotAdministrator);
            Forms::Unload(this);
        });
    }
}

bool Form20::run(const std::function<bool(QString*)>& work)
{
    if (!m_permitted)
        return false;
    QString error;
    if (onSharedDatabase(work, &error))
        return true;
    showFailure(error);
    return false;
}

void Form20::listRows()
{
    QList<AccessLogRow> rows;
    if (!run([&rows](QString* error) { return AccessLogService::readRows(&rows, error); }))
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const AccessLogRow& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{row.date, row.time, row.user, row.data});
        for (int i = 0; i < int(std::size(Columns)); ++i) {
            if (Columns[i].centred)
                item->setTextAlignment(i, Qt::AlignCenter);
        }
        items.append(item);
    }
    m_listView1->addTopLevelItems(items);
}

void Form20::exportLog()
{
    const QString path = AccessLogService::exportPath();
    run([&path](QString* error) { return AccessLogService::exportRows(path, error); });
}

void Form20::clearLog()
{
    // The list keeps showing the old rows until the window is opened again.
    const QString user = m_session.LoggedInUser;
    run([&user](QString* error) { return AccessLogService::clearRows(user, error); });
}

} // namespace Reports
