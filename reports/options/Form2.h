#pragma once

#include "reports/options/OptionsController.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QTabWidget;
class DirectoryAdministration;
class UserAdministration;
struct ReportColour;
struct Session;

// The options window: eight tabs of settings and lists shaped by the user's
// rights, Save and Exit, Exit Without Saving and the buttons that open the
// site, mapping, costing, schedule, cover and access-log windows.
class Form2 : public QWidget {
    Q_OBJECT
public:
    static inline const QString LostCallsOnMessage = QStringLiteral(
        "IMPORTANT! - This will include call records that are missing most of their fields. This means that in "
        "some cases these records may appear on other reports that you generate. It will also increase your "
        "database size compared to current settings. Please ensure you understand this before saving this "
        "setting.");
    static inline const QString LostCallsOffMessage = QStringLiteral(
        "If you have already been running the system with this option enabled, current call data will still "
        "contain data missing fields. Once you have saved this option it will take effect when the Processor is "
        "run next.");
    static inline const QString DebugLoggingMessage = QStringLiteral(
        "Debug Logging allows Technical Support to gather information whilst Orvane is running. This may cause "
        "a drop in performance if your Orvane system has high usage.");
    static inline const QString SettingsSavedMessage = QStringLiteral("Settings saved!");
    static inline const QString SaveSettingsTitle = QStringLiteral("Save Settings");
    static inline const QString NoSiteMessage =
        QStringLiteral("No default site has been configured, test email failed!");
    static inline const QString TestMailSentMessage = QStringLiteral("Test Email Sent!");
    static inline const QString BackupOnText = QStringLiteral("The daily backup at 00:04 is enabled.");
    static inline const QString BackupOffText = QStringLiteral("The daily backup is disabled.");

    explicit Form2(Session& session, QWidget* parent = nullptr);

    // Around the extension editor and the extension scan.
    void LockOptionsControls();
    void UnlockOptionsControls();

    // Set by the extension scan and the extension editor's save; Exit
    // Without Saving asks before dropping such changes.
    bool SettingsChanged = false;

    // What the colour buttons ask the colour dialog; an invalid colour is a
    // cancel. Tests put a chooser of their own here.
    using ColourChooser = std::function<QColor(const QColor& current)>;
    void setColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }

private:
    void computeCosts();
    void buildSiteDataTab(QWidget* page);
    void buildUserAccountsTab(QWidget* page);
    void buildExtensionsTab(QWidget* page);
    void buildGroupsTab(QWidget* page);
    void buildFoldersTab(QWidget* page);
    void buildAddressBookTab(QWidget* page);
    void buildSystemTab(QWidget* page);
    void buildReportsTab(QWidget* page);
    void buildHiddenPanels();
    void connectHandlers();

    void load();
    void showLists(const OptionsLists& lists);
    void showValues(const OptionsValues& values);
    OptionsValues shownValues() const;
    QList<ListRow> extensionRows() const;
    void applyRights();
    void setLocked(bool locked);
    bool granted(int position) const;

    void saveAndExit();
    void exitWithoutSaving();
    void browse(const QString& box, const QString& prompt);
    void setBackup(bool enabled);
    void chooseColour(const ReportColour& colour);
    void restoreDefaultColours();
    void paintColour(const QString& value, const QColor& colour);
    QColor previewColour(const QString& value) const;
    void testMail(bool attachLogo);
    void updateTestMailButtons();

    template <class T = QWidget>
    T* control(const QString& name) const { return findChild<T*>(name); }

    Session& m_session;
    QTabWidget* m_tabs = nullptr;
    bool m_extensionsRead = false;
    UserAdministration* m_users = nullptr;
    DirectoryAdministration* m_directory = nullptr;
    ColourChooser m_chooseColour;
};
