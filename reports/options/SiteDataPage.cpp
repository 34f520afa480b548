/*
 * Runs the options window's Site Data tab. It binds the tab's boxes and check boxes to the
 * business hours, serial, listen, proxy and mail settings, and keeps the proxy and listen boxes
 * enabled only while their check boxes are ticked. It also sends test mails from the mail boxes'
 * current text. The constructor wires the handlers, followTicks repeats the enabling rule after
 * the check boxes are filled, and updateTestMailButtons enables both test buttons only when the
 * server and the port are filled. setSession must come before any button that checks rights is
 * clicked.
 */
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
    // Takes the first non-loopback IPv4 address in the order Qt lists them and skips IPv6; with
    // none, it falls back to the loopback address.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

SiteDataPage::SiteDataPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SiteDataPage>())
{
    m_ui->setupUi(this);
    // Text5 is bound to SMTPPass, so it shows stars.
    showStarsForCharacters(m_ui->Text5);
    // Filled once, at construction.
    m_ui->Label33->setText(localAddress());

    connect(m_ui->Command42, &QPushButton::clicked, this, [this] {
        // Nothing happens without SiteData; the window is hidden, not closed, before Form14 opens.
        if (!m_session->AccessRights.HasRight(Right::SiteData))
            return;
        window()->hide();
        showWindow<Form14>(*m_session);
    });
    connect(m_ui->Command49, &QPushButton::clicked, this, [this] { testMail(false); });
    connect(m_ui->Command50, &QPushButton::clicked, this, [this] { testMail(true); });
    // Check7 (UseProxy) enables both proxy boxes and Check8 (ListenFeed) enables the listen port
    // box, which mirrors the onlyWhen rows whose values are written only while that box is ticked.
    connect(m_ui->Check7, &QCheckBox::toggled, this, [this](bool ticked) {
        m_ui->Text7->setEnabled(ticked);
        m_ui->Text13->setEnabled(ticked);
    });
    connect(m_ui->Check8, &QCheckBox::toggled, m_ui->Text14, &QWidget::setEnabled);
    // textChanged also fires on setText, so filling the boxes from stored values updates the test
    // buttons as well.
    connect(m_ui->Text2, &QLineEdit::textChanged, this, &SiteDataPage::updateTestMailButtons);
    connect(m_ui->Text3, &QLineEdit::textChanged, this, &SiteDataPage::updateTestMailButtons);
}

SiteDataPage::~SiteDataPage() = default;

void SiteDataPage::setSession(Session& session)
{
    m_session = &session;
}

OptionsControls SiteDataPage::controls() const
{
    // Built once and shared. CommMethod is bound to one check box with the code "2"; whenever the
    // shown text is not "2", written falls back to the Choice row's writeDefault "1".
    static const QList<SettingRow<Ui::SiteDataPage>> settings = {
        {&Ui::SiteDataPage::Text20, Setting::TimeOpen},
        {&Ui::SiteDataPage::Text21, Setting::TimeClosed},
        {&Ui::SiteDataPage::Check9, Setting::CommMethod, "2"},
        {&Ui::SiteDataPage::Combo2, Setting::SwitchComm},
        {&Ui::SiteDataPage::Combo3, Setting::SwitchBaud},
        {&Ui::SiteDataPage::Combo4, Setting::SwitchParity},
        {&Ui::SiteDataPage::Combo5, Setting::SwitchBits},
        {&Ui::SiteDataPage::Combo6, Setting::SwitchStop},
        {&Ui::SiteDataPage::Check8, Setting::ListenFeed},
        {&Ui::SiteDataPage::Text14, Setting::ListenPort},
        {&Ui::SiteDataPage::Check7, Setting::UseProxy},
        {&Ui::SiteDataPage::Text7, Setting::ProxyIP},
        {&Ui::SiteDataPage::Text13, Setting::ProxyPort},
        {&Ui::SiteDataPage::Text2, Setting::SMTPServer},
        {&Ui::SiteDataPage::Text3, Setting::SMTPPort},
        {&Ui::SiteDataPage::Text4, Setting::SMTPUser},
        {&Ui::SiteDataPage::Text5, Setting::SMTPPass},
        {&Ui::SiteDataPage::Text6, Setting::SMTPEmail},
        {&Ui::SiteDataPage::Check6, Setting::SMTPAuth},
        {&Ui::SiteDataPage::Check5, Setting::SMTPSSL},
    };
    // The whole of Frame1 is paired with the SiteData right.
    static const QList<RightRow<Ui::SiteDataPage>> rights = {{&Ui::SiteDataPage::Frame1, Right::SiteData}};
    // The e-mail, proxy and listen boxes; the business hours and the serial settings stay open.
    static const QList<UiControl<Ui::SiteDataPage>> locked = {
        &Ui::SiteDataPage::Text2,
        &Ui::SiteDataPage::Text3,
        &Ui::SiteDataPage::Text4,
        &Ui::SiteDataPage::Text5,
        &Ui::SiteDataPage::Text6,
        &Ui::SiteDataPage::Text7,
        &Ui::SiteDataPage::Text13,
        &Ui::SiteDataPage::Text14,
    };
    return bindControls(*m_ui, settings, rights, locked);
}

void SiteDataPage::showSiteCount(std::optional<int> count)
{
    // An unset count clears the label rather than showing 0.
    m_ui->Label3->setText(count ? QString::number(*count) : QString());
}

void SiteDataPage::followTicks()
{
    // Needed once the check boxes are filled from stored values, because toggled fires only when a
    // box's state changes.
    m_ui->Text7->setEnabled(m_ui->Check7->isChecked());
    m_ui->Text13->setEnabled(m_ui->Check7->isChecked());
    m_ui->Text14->setEnabled(m_ui->Check8->isChecked());
}

void SiteDataPage::updateTestMailButtons()
{
    // Only the server and the port are needed; the user and the password may be empty.
    const bool ready = !m_ui->Text2->text().isEmpty() && !m_ui->Text3->text().isEmpty();
    m_ui->Command49->setEnabled(ready);
    m_ui->Command50->setEnabled(ready);
}

void SiteDataPage::testMail(bool attachLogo)
{
    // Both test buttons reach this handler, so the right is checked here once.
    if (!m_session->AccessRights.HasRight(Right::SiteData))
        return;
    MailValues values;
    values.server = m_ui->Text2->text();
    values.port = m_ui->Text3->text();
    values.user = m_ui->Text4->text();
    values.password = m_ui->Text5->text();
    values.from = m_ui->Text6->text();
    // The values come from the boxes as they stand, whether or not they have been saved.
    values.authenticate = m_ui->Check6->isChecked();
    values.ssl = m_ui->Check5->isChecked();
    // send returns its result before any message is shown.
    const TestMail::Result result = TestMail::send(values, attachLogo);
    switch (result.outcome) {
    case TestMail::Outcome::Sent:
        MessageBox::show(TestMailSentMessage, ReportsTitle, MessageBox::Icon::Information);
        break;
    case TestMail::Outcome::NoSite:
        MessageBox::show(NoSiteMessage, ReportsTitle, MessageBox::Icon::Exclamation);
        break;
    case TestMail::Outcome::NoDatabase:
        // Only NoDatabase and the two failure outcomes add result.error to their message.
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
