#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form14;
}

namespace Reports {

struct Session;
struct SitePanel;

// The site window: lists the sites, adds, edits and deletes them one at a
// time in its edit panel, and on "Save and Exit" offers to restart the
// collector so the changes take effect at once. Closing it by any way
// brings back the options window. Its controls are laid out in Form14.ui.
class Form14 : public QWidget {
    Q_OBJECT
public:
    static inline const QString ApplicationTitle = QStringLiteral("orvane_reports");
    static inline const QString ApplyNowTitle = QStringLiteral("Apply Now?");
    static inline const QString ApplyNowText = QStringLiteral(
        "Do you want these new settings to take affect now?\r\nWARNING! - If you answer yes now then the Collector "
        "Service will restart. If your telephone system is not set to cache SMDR data whilst there is no "
        "connection then this may result in lost data. Do you wish to continue?");
    static inline const QString SavedTitle = QStringLiteral("Save Site Settings");
    static inline const QString SavedText = QStringLiteral("Site Settings saved!");
    static inline const QString DeleteTitle = QStringLiteral("Delete Site?");
    // + the site's number and "?"
    static inline const QString DeleteText = QStringLiteral("Are you sure you wish to delete site ");
    // The right that lets a user configure sites ("Options > Site Data").
    static inline const QString NoRightText = QStringLiteral("You have no right to configure sites.");

    explicit Form14(Session& session, QWidget* parent = nullptr);
    ~Form14() override;

    // 0 when the window opens, 1 after Add Site, 2 after Edit Site.
    int editMode() const { return m_editMode; }
    // True while Save and Exit restarts the collector.
    bool isRestarting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadSites();
    void selectionTest();
    void addSite();
    void editSite();
    void saveSite();
    void cancel();
    void deleteSite();
    void applySiteSettings();
    void finishApply(const QString& restartFailure);

    // The first column of the selected row; empty when none is selected.
    QString selectedId() const;
    SitePanel panel() const;
    void fillPanel(const SitePanel& panel);
    void setButtons(bool add, bool editDelete, bool exits);
    void setMapping(const QString& mapping);
    // Runs the handler's database work and shows a failure; true when done.
    bool run(const std::function<bool(QString*)>& work);

    Session& m_session;
    bool m_permitted;
    int m_editMode = 0;
    int m_editId = 0;

    std::unique_ptr<Ui::Form14> m_ui;
};

} // namespace Reports
