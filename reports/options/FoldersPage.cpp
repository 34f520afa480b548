/*
 * Holds the reports folder (Text16) and the company docs folder (Text1), each with a browse
 * button. controls() binds the boxes to the ReportsLocation and DocsLocation settings, and binds
 * the frames and buttons to the Folders right.
 */
#include "reports/options/FoldersPage.h"

#include "ui_FoldersPage.h"

#include "reports/common/BrowseForFolder.h"
#include "reports/common/Session.h"
#include "shared/Rights.h"

namespace Reports {

FoldersPage::FoldersPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::FoldersPage>())
{
    m_ui->setupUi(this);
    // Each button passes browse its own box and prompt.
    connect(m_ui->Command25, &QPushButton::clicked, this,
            [this] { browse(m_ui->Text16, QStringLiteral("Select Reports Folder")); });
    connect(m_ui->Command45, &QPushButton::clicked, this,
            [this] { browse(m_ui->Text1, QStringLiteral("Select Company Docs Folder")); });
}

FoldersPage::~FoldersPage() = default;

void FoldersPage::setSession(const Session& session)
{
    m_session = &session;
}

OptionsControls FoldersPage::controls() const
{
    static const QList<SettingRow<Ui::FoldersPage>> settings = {
        {&Ui::FoldersPage::Text16, Setting::ReportsLocation},
        {&Ui::FoldersPage::Text1, Setting::DocsLocation},
    };
    static const QList<RightRow<Ui::FoldersPage>> rights = {
        {&Ui::FoldersPage::Frame10, Right::Folders},
        {&Ui::FoldersPage::Frame21, Right::Folders},
        {&Ui::FoldersPage::Command25, Right::Folders},
        {&Ui::FoldersPage::Command45, Right::Folders},
    };
    // Of this page's controls, only Text1 is in the locked list.
    return bindControls(*m_ui, settings, rights, {&Ui::FoldersPage::Text1});
}

void FoldersPage::browse(QLineEdit* box, const QString& prompt)
{
    // The right is checked again in the handler, so m_session must be set before any click.
    if (!m_session->AccessRights.HasRight(Right::Folders))
        return;
    const QString folder = BrowseForFolder(window(), prompt);
    // An empty result, such as a cancelled dialog, leaves the box's text unchanged.
    if (!folder.isEmpty())
        box->setText(folder);
}

} // namespace Reports
