#include "reports/options/SiteDataPage.h"

#include "ui_SiteDataPage.h"

#include "platform/MessageBox.h"
#include "platform/gui/PasswordBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/options/TestMail.h"
#include "reports/sites/Form14.h"
#include "shared/Rights.h"

#include <QNetworkInterface>

namespace Reports {

namespace {

// The machine's own address, as the collector's listener is reached at.
QString localAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

SiteDataPage::SiteDataPage(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SiteDataPage>())
{
    m_ui->setupUi(this);
    showStarsForCharacters(m_ui->Text5);
    m_ui->Label33->setText(localAddress());

    connect(m_ui->Command42, &QPushButton::clicked, this, [this] {
        if (!m_session->AccessRights.HasRight(Right::SiteData))
            return;
        window()->hide();
        showWindow<Form14>(*m_session);
    });
    connect(m_ui->Command49, &QPushButton::clicked, this, [this] { testMail(false); });
    connect(m_ui->Command50, &QPushButton::clicked, this, [this] { testMail(true); });
    connect(m_ui->Check7, &QCheckBox::toggled, this, [this](bool ticked) {
        m_ui->Text7->setEnabled(ticked);
        m_ui->Text13->setEnabled(ticked);
    });
    connect(m_ui->Check8, &QCheckBox::toggled, m_ui->Text14, &QWidget::setEnabled);
    connect(m_ui->Text2, &QLineEdit::textChanged, this, &SiteDataPage::updateTestMailButtons);
    connect(m_ui->Text3, &QLineEdit::textChanged, this, &SiteDataPage::updateTestMailButtons);
}

SiteDataPage::~SiteDataPage() = default;

void SiteDataPage::setSession(Session& session)
{
    m_session = &session;
}

QList<QWidget*> SiteDataPage::tableControls() const
{
    const Ui::SiteDataPage& ui = *m_ui;
    return {ui.Frame1, ui.Text20, ui.Text21, ui.Check9, ui.Combo2, ui.Combo3, ui.Combo4, ui.Combo5, ui.Combo6,
            ui.Check8,  ui.Text14, ui.Check7, ui.Text7,  ui.Text13, ui.Text2,  ui.Text3,  ui.Text4,  ui.Text5,
            ui.Text6,  ui.Check6, ui.Check5};
}

void SiteDataPage::showSiteCount(std::optional<int> count)
{
    m_ui->Label3->setText(count ? QString::number(*count) : QString());
}

void SiteDataPage::followTicks()
{
    m_ui->Text7->setEnabled(m_ui->Check7->isChecked());
    m_ui->Text13->setEnabled(m_ui->Check7->isChecked());
    m_ui->Text14->setEnabled(m_ui->Check8->isChecked());
}

void SiteDataPage::updateTestMailButtons()
{
    const bool ready = !m_ui->Text2->text().isEmpty() && !m_ui->Text3->text().isEmpty();
    m_ui->Command49->setEnabled(ready);
    m_ui->Command50->setEnabled(ready);
}

void SiteDataPage::testMail(bool attachLogo)
{
    if (!m_session->AccessRights.HasRight(Right::SiteData))
        return;
    MailValues values;
    values.server = m_ui->Text2->text();
    values.port = m_ui->Text3->text();
    values.user = m_ui->Text4->text();
    values.password = m_ui->Text5->text();
    values.from = m_ui->Text6->text();
    values.authenticate = m_ui->Check6->isChecked();
    values.ssl = m_ui->Check5->isChecked();
    const TestMail::Result result = TestMail::send(values, attachLogo);
    switch (result.outcome) {
    case TestMail::Outcome::Sent:
        MessageBox::show(TestMailSentMessage, ReportsTitle, MessageBox::Icon::Information);
        break;
    case TestMail::Outcome::NoSite:
        MessageBox::show(NoSiteMessage, ReportsTitle, MessageBox::Icon::Exclamation);
        break;
    case TestMail::Outcome::NoDatabase:
        MessageBox::show(QStringLiteral("The test email was not sent: the site could not be read. %1").arg(result.error),
                         ReportsTitle, MessageBox::Icon::Exclamation);
        break;
    case TestMail::Outcome::BadSettings:
    case TestMail::Outcome::SendFailed:
        MessageBox::show(QStringLiteral("The test email was not sent: %1").arg(result.error), ReportsTitle,
                         MessageBox::Icon::Exclamation);
        break;
    }
}

} // namespace Reports
