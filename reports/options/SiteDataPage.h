#pragma once

#include "reports/common/OptionsControls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class SiteDataPage;
}

namespace Reports {

struct Session;

// The options window's "Site Data" tab: the site count and the button to
// the site window, the business hours, the collector's serial and listen
// settings, the proxy and the e-mail settings with their two test buttons.
// Its controls are laid out in SiteDataPage.ui.
class SiteDataPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString NoSiteMessage =
        QStringLiteral("No default site has been configured, test email failed!");
    static inline const QString TestMailSentMessage = QStringLiteral("Test Email Sent!");

    explicit SiteDataPage(QWidget* parent = nullptr);
    ~SiteDataPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    // The number of sites in tblsite; nothing when it could not be read.
    void showSiteCount(std::optional<int> count);
    // The proxy and listen-port boxes follow their check boxes.
    void followTicks();

private:
    void updateTestMailButtons();
    void testMail(bool attachLogo);

    std::unique_ptr<Ui::SiteDataPage> m_ui;
    Session* m_session = nullptr;
};

} // namespace Reports
