#pragma once

#include "reports/common/OptionsControls.h"
#include "reports/options/OptionsController.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class AddressBookPage;
}

namespace Reports {

struct Session;

// The options window's "Address Book" tab: the named numbers, added,
// renamed, deleted or imported from a CSV file, each change stored at once.
// Its controls are laid out in AddressBookPage.ui.
class AddressBookPage : public QWidget {
    Q_OBJECT
public:
    explicit AddressBookPage(QWidget* parent = nullptr);
    ~AddressBookPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    void showNumbers(const QList<ListRow>& rows);

    // What Import CSV asks the open-file dialog; an empty name is a cancel.
    // Tests put a chooser of their own here.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

private:
    void addNumber();
    void editNumber();
    void saveNumber();
    void deleteNumber();
    void importNumbers();
    // The list read afresh from the server, after a save whose outcome is unknown.
    void reloadNumbers();
    void selectionChanged();
    bool granted() const;

    std::unique_ptr<Ui::AddressBookPage> m_ui;
    const Session* m_session = nullptr;
    FileChooser m_chooseFile;
};

} // namespace Reports
