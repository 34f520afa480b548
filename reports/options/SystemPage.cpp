/*
 * Builds the System tab from its form and wires its buttons: the mapping and costing buttons check
 * the session's right on each click, open their window and then hide the options window; the
 * access-log button opens its form; Compute Costs is only passed on as a signal. Every handler
 * goes through m_session, so setSession must come before any click. controls() hands the options
 * window the tables that bind boxes to settings and frames or buttons to rights. The reply tables
 * change line ends both ways: CR LF in the files, LF in the boxes.
 */
#include "reports/options/SystemPage.h"

#include "ui_SystemPage.h"

#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/Form20.h"
#include "reports/sites/Form15.h"
#include "reports/costing/Form17.h"
#include "shared/Rights.h"

namespace Reports {

SystemPage::SystemPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SystemPage>())
{
    m_ui->setupUi(this);
    m_ui->Image5->setPixmap(Artwork::stepMarker(QColor(205, 0, 0), 12));

    // A user without the right gets no window, and the options window stays shown; it is hidden
    // only after the new window has been shown.
    connect(m_ui->Command43, &QPushButton::clicked, this, [this] {
        if (!m_session->AccessRights.HasRight(Right::CustomMappings))
            return;
        showWindow<Form15>(*m_session);
        window()->hide();
    });
    connect(m_ui->Command46, &QPushButton::clicked, this, [this] {
        if (!m_session->AccessRights.HasRight(Right::CallCostings))
            return;
        showWindow<Form17>(*m_session);
        window()->hide();
    });
    // Whether this button can be pressed at all is decided in setSession, from the logged-in user.
    connect(m_ui->Command54, &QPushButton::clicked, this, [this] { Form20::open(*m_session); });
    // Signal to signal: the page runs nothing itself.
    connect(m_ui->Command51, &QPushButton::clicked, this, &SystemPage::computeCostsRequested);
    // Both buttons go through setBackup, so the box and the state text always change together.
    connect(m_ui->Command47, &QPushButton::clicked, this, [this] { setBackup(true); });
    connect(m_ui->Command48, &QPushButton::clicked, this, [this] { setBackup(false); });
    // toggled also fires when the box is ticked or cleared in code, not only on a click, so each
    // change of state shows one of the two warnings.
    connect(m_ui->Check1, &QCheckBox::toggled, this, [](bool ticked) {
        MessageBox::show(ticked ? LostCallsOnMessage : LostCallsOffMessage, ReportsTitle,
                         MessageBox::Icon::Exclamation);
    });
    // clicked fires only on the user's own click, and the message only when the box becomes
    // ticked; clearing it stays silent.
    connect(m_ui->Check3, &QCheckBox::clicked, this, [](bool ticked) {
        if (ticked)
            MessageBox::show(DebugLoggingMessage, QStringLiteral("Debug Logging"), MessageBox::Icon::Exclamation);
    });
}

SystemPage::~SystemPage() = default;

void SystemPage::setSession(Session& session)
{
    m_session = &session;
    // Set once per session; the handler behind this button does no further check.
    m_ui->Command54->setEnabled(AccessLogService::mayOpen(session.LoggedInUser));
}

OptionsControls SystemPage::controls() const
{
    // Static: the table is built once and shared by every page. Option buttons that share one
    // setting each carry their own value: Providers is "1" for Option4 and "2" for Option5, and
    // Lang has a value for each of six buttons.
    static const QList<SettingRow<Ui::SystemPage>> settings = {
        {&Ui::SystemPage::Check1, Setting::LostCalls},
        {&Ui::SystemPage::Check2, Setting::V1Reports},
        {&Ui::SystemPage::Check10, Setting::CostCompute},
        {&Ui::SystemPage::Option4, Setting::Providers, "1"},
        {&Ui::SystemPage::Option5, Setting::Providers, "2"},
        {&Ui::SystemPage::Check11, Setting::AreaCode},
        {&Ui::SystemPage::Combo7, Setting::Currency},
        {&Ui::SystemPage::Option9, Setting::Lang, "1033"},
        {&Ui::SystemPage::Option10, Setting::Lang, "1036"},
        {&Ui::SystemPage::Option11, Setting::Lang, "3082"},
        {&Ui::SystemPage::Option12, Setting::Lang, "1031"},
        {&Ui::SystemPage::Option13, Setting::Lang, "1040"},
        {&Ui::SystemPage::Option14, Setting::Lang, "1041"},
        {&Ui::SystemPage::Check3, Setting::DebugLogging},
    };
    // The five frames all hang on one right; each button has its own, the same right its click
    // handler asks.
    static const QList<RightRow<Ui::SystemPage>> rights = {
        {&Ui::SystemPage::Frame11, Right::SystemSettings},
        {&Ui::SystemPage::Frame20, Right::SystemSettings},
        {&Ui::SystemPage::Frame22, Right::SystemSettings},
        {&Ui::SystemPage::Frame23, Right::SystemSettings},
        {&Ui::SystemPage::Frame29, Right::SystemSettings},
        {&Ui::SystemPage::Command43, Right::CustomMappings},
        {&Ui::SystemPage::Command46, Right::CallCostings},
        {&Ui::SystemPage::Command51, Right::ComputeCosts},
    };
    // The empty last argument leaves this page with no rows of the fourth kind.
    return bindControls(*m_ui, settings, rights, {});
}

void SystemPage::showReplyTables(const QString& serial, const QString& network)
{
    // The boxes show the files' CR LF line ends as their own.
    m_ui->Text22->setPlainText(QString(serial).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_ui->Text23->setPlainText(QString(network).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

QString SystemPage::serialReplies() const
{
    // Every LF becomes CR LF again: "a\nb" is returned as "a\r\nb", so a table that came in with
    // bare LF lines goes back with CR LF.
    return m_ui->Text22->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString SystemPage::networkReplies() const
{
    return m_ui->Text23->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

bool SystemPage::backup() const
{
    return m_ui->Check4->isChecked();
}

void SystemPage::setBackup(bool enabled)
{
    m_ui->Check4->setChecked(enabled);
    // The text tracks the box, so the label shows what Save will act on.
    m_ui->BackupState->setText(enabled ? BackupOnText : BackupOffText);
}

} // namespace Reports
