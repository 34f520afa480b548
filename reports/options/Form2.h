#pragma once

#include "reports/common/OptionsControls.h"
#include "reports/options/OptionsController.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form2;
}

namespace Reports {

struct Session;

// The options window: a frame over eight tab pages of settings and lists
// shaped by the user's rights (each page a class of its own), Save and Exit,
// Exit Without Saving, the permission editor and the busy panel of the cost
// computation over the tabs. Its controls are laid out in Form2.ui.
class Form2 : public QWidget {
    Q_OBJECT
public:
    static inline const QString SettingsSavedMessage = QStringLiteral("Settings saved!");
    static inline const QString SaveSettingsTitle = QStringLiteral("Save Settings");

    explicit Form2(Session& session, QWidget* parent = nullptr);
    ~Form2() override;

    // Around the extension editor and the extension scan.
    void LockOptionsControls();
    void UnlockOptionsControls();

    // Set by the extension scan and the extension editor's save; Exit
    // Without Saving asks before dropping such changes.
    bool SettingsChanged = false;

    // What the colour buttons ask the colour dialog; an invalid colour is a
    // cancel. Tests put a chooser of their own here.
    void setColourChooser(std::function<QColor(const QColor& current)> chooser);

private:
    QWidget* settingControl(Setting value) const;
    void load();
    void showValues(const OptionsValues& values);
    OptionsValues shownValues() const;
    void applyRights();
    void setLocked(bool locked);
    void saveAndExit();
    void exitWithoutSaving();
    void computeCosts();

    std::unique_ptr<Ui::Form2> m_ui;
    Session& m_session;
    bool m_extensionsRead = false;
    // The controls of the settings, the rights and the locking, as the
    // window and its pages bind them.
    OptionsControls m_controls;
};

} // namespace Reports
