#pragma once

#include "reports/common/OptionsControls.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class FoldersPage;
}
class QLineEdit;

namespace Reports {

struct Session;

// The options window's "Folders" tab: the custom reports and company docs
// folders, typed or browsed for. Its controls are laid out in FoldersPage.ui.
class FoldersPage : public QWidget {
    Q_OBJECT
public:
    explicit FoldersPage(QWidget* parent = nullptr);
    ~FoldersPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

private:
    void browse(QLineEdit* box, const QString& prompt);

    std::unique_ptr<Ui::FoldersPage> m_ui;
    const Session* m_session = nullptr;
};

} // namespace Reports
