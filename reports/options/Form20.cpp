#include "reports/options/Form20.h"

#include "ui_Form20.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/options/AccessLogReader.h"
#include "reports/options/AccessLogService.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/Twips.h"
#include "reports/common/WindowHeader.h"
#include "shared/Database.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <utility>

namespace Reports {

namespace {

// The list's columns (their headings are in Form20.ui).
struct ColumnDesign {
    int twips;
    bool centred;
    const char* widest; // the widest value the column holds, when known
};

// A column given no width of its own is one inch wide.
constexpr int DefaultColumnTwips = 1440;

const ColumnDesign Columns[] = {
    {1000, false, "00/00/0000"},    // Date
    {900, true, "00:00"},           // Time
    {DefaultColumnTwips, true, ""}, // User
    {5330, false, ""},              // Description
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

JobResult outcome(bool done, const QString& error)
{
    return done ? JobResult::done() : JobResult::failed(error);
}

} // namespace

Form20::Form20(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_permitted(AccessLogService::mayOpen(session.LoggedInUser)), m_ui(std::make_unique<Ui::Form20>())
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    // The second thin rule under the buttons.
    WindowHeader::paintRule(m_ui->Line3);

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form20::exportLog);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form20::clearLog);
    connectCloseButton(m_ui->Command1, this);
    returnsToOptionsForm(this);

    // Load: the columns, then the rows (only for the Administrator).
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        m_ui->ListView1->setColumnWidth(i, columnWidth(m_ui->ListView1, Columns[i]));
        if (Columns[i].centred)
            m_ui->ListView1->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    m_ui->Command2->setEnabled(m_permitted);
    m_ui->Command3->setEnabled(m_permitted);
    if (m_permitted)
        listRows();
}

Form20::~Form20() = default;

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

void Form20::start(DatabaseWork work)
{
    // Only the buttons wait: the head and the list (scrolled as it fills)
    // stay as they are.
    Job* job = startDatabaseJob(this, jobDatabaseSettings(), std::move(work),
                                {m_ui->Image1, m_ui->Image2, m_ui->Label1, m_ui->Label2, m_ui->Line1, m_ui->Line2,
                                 m_ui->Line3, m_ui->ListView1});
    // The job disables the buttons and refuses the close box until it ends,
    // so nothing of the window starts again meanwhile; its end says a failure.
    connect(job, &Job::finished, this, [](const JobResult& result) {
        if (!result.ok)
            showFailure(result.error);
    });
}

void Form20::listRows()
{
    // The worker holds the reader until its read returns; each batch reaches
    // the list on the window's thread, the last one before the job's end.
    auto reader = std::make_shared<AccessLogReader>();
    connect(reader.get(), &AccessLogReader::rowsRead, this, &Form20::addRows);
    start([reader](JobContext& context, const QString& connection) {
        QString error;
        const bool done = reader->read(
            connection, [&context] { return context.cancelled(); }, &error);
        return outcome(done, error);
    });
}

void Form20::addRows(const QList<AccessLogRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    for (const AccessLogRow& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{row.date, row.time, row.user, row.data});
        for (int i = 0; i < int(std::size(Columns)); ++i) {
            if (Columns[i].centred)
                item->setTextAlignment(i, Qt::AlignCenter);
        }
        items.append(item);
    }
    m_ui->ListView1->addTopLevelItems(items);
}

void Form20::exportLog()
{
    if (!m_permitted)
        return;
    const QString path = AccessLogService::exportPath();
    start([path](JobContext& context, const QString& connection) {
        QString error;
        const bool done = AccessLogService::exportRows(path, &error, connection,
                                                       [&context] { return context.cancelled(); });
        return outcome(done, error);
    });
}

void Form20::clearLog()
{
    if (!m_permitted)
        return;
    // The list keeps showing the old rows until the window is opened again.
    const QString user = m_session.LoggedInUser;
    start([user](JobContext&, const QString& connection) {
        QString error;
        return outcome(AccessLogService::clearRows(user, &error, connection), error);
    });
}

} // namespace Reports
