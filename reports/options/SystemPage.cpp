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
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SystemPage>())
{
    m_ui->setupUi(this);
    m_ui->Image5->setPixmap(Artwork::stepMarker(QColor(205, 0, 0), 12));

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
    connect(m_ui->Command54, &QPushButton::clicked, this, [this] { Form20::open(*m_session); });
    connect(m_ui->Command51, &QPushButton::clicked, this, &SystemPage::computeCostsRequested);
    connect(m_ui->Command47, &QPushButton::clicked, this, [this] { setBackup(true); });
    connect(m_ui->Command48, &QPushButton::clicked, this, [this] { setBackup(false); });
    connect(m_ui->Check1, &QCheckBox::toggled, this, [](bool ticked) {
        MessageBox::show(ticked ? LostCallsOnMessage : LostCallsOffMessage, ReportsTitle,
                         MessageBox::Icon::Exclamation);
    });
    connect(m_ui->Check3, &QCheckBox::clicked, this, [](bool ticked) {
        if (ticked)
            MessageBox::show(DebugLoggingMessage, QStringLiteral("Debug Logging"), MessageBox::Icon::Exclamation);
    });
}

SystemPage::~SystemPage() = default;

void SystemPage::setSession(Session& session)
{
    m_session = &session;
    m_ui->Command54->setEnabled(AccessLogService::mayOpen(session.LoggedInUser));
}

QList<QWidget*> SystemPage::tableControls() const
{
    const Ui::SystemPage& ui = *m_ui;
    return {ui.Frame11,  ui.Frame20,  ui.Frame22,  ui.Frame23,   ui.Frame29,   ui.Check1,    ui.Check2,
            ui.Check10,  ui.Option4,  ui.Option5,  ui.Check11,   ui.Combo7,    ui.Option9,   ui.Option10,
            ui.Option11, ui.Option12, ui.Option13, ui.Option14,  ui.Check3,    ui.Check4,    ui.Text22,
            ui.Text23,   ui.Command43, ui.Command46, ui.Command51};
}

void SystemPage::setBackup(bool enabled)
{
    m_ui->Check4->setChecked(enabled);
    m_ui->BackupState->setText(enabled ? BackupOnText : BackupOffText);
}

} // namespace Reports
