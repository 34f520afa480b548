#pragma once

#include "reports/common/OptionsControls.h"
#include "reports/options/OptionsController.h"
#include "shared/Rights.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class ExtensionsPage;
}
class QTreeWidgetItem;

namespace Reports {

struct Session;

// The options window's "Extensions" tab: the extension list, filled from
// the call data or typed in its editor panel. The list is stored by the
// window's Save and Exit. Its controls are laid out in ExtensionsPage.ui.
class ExtensionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionsPage(QWidget* parent = nullptr);
    ~ExtensionsPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    void showExtensions(const QList<ListRow>& rows);
    QList<ListRow> extensions() const;

signals:
    // The window's settings controls are to be locked while the scan or the
    // editor runs, and unlocked after.
    void lockRequested(bool locked);
    // The list was changed by the scan or the editor.
    void listChanged();

private:
    void getFromData();
    void addExtension();
    void editExtension();
    void deleteExtension();
    void saveExtension();
    void cancelExtension();
    void doubleClickExtension();
    void openEditor(const QTreeWidgetItem* item);
    bool granted(Right::Position right) const;

    std::unique_ptr<Ui::ExtensionsPage> m_ui;
    const Session* m_session = nullptr;
    bool m_adding = false;
};

} // namespace Reports
