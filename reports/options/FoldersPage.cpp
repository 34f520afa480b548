#include "reports/options/FoldersPage.h"

#include "ui_FoldersPage.h"

#include "reports/common/BrowseForFolder.h"
#include "reports/common/Session.h"
#include "shared/Rights.h"

namespace Reports {

FoldersPage::FoldersPage(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::FoldersPage>())
{
    m_ui->setupUi(this);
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

QList<QWidget*> FoldersPage::tableControls() const
{
    return {m_ui->Frame10, m_ui->Frame21, m_ui->Text16, m_ui->Text1, m_ui->Command25, m_ui->Command45};
}

void FoldersPage::browse(QLineEdit* box, const QString& prompt)
{
    if (!m_session->AccessRights.HasRight(Right::Folders))
        return;
    const QString folder = BrowseForFolder(window(), prompt);
    if (!folder.isEmpty())
        box->setText(folder);
}

} // namespace Reports
