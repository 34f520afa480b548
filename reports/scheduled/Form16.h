#pragma once

#include "reports/scheduled/ScheduledTask.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;

namespace Ui {
class Form16;
}

namespace Reports {

struct Session;

// The scheduled reports window: lists the scheduled report tasks, creates,
// edits and deletes them (ScheduleService does the work). A sub-screen of
// the options window, which comes back when it closes. Its controls are
// laid out in Form16.ui.
class Form16 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to manage scheduled reports.");
    // The right "Options > Scheduled Reports".
    static inline const QString FolderPrompt = QStringLiteral("Select Output Folder");

    explicit Form16(Session& session, QWidget* parent = nullptr);
    ~Form16() override;

    // Where the folder picker of "..." comes from (tests answer it).
    void setFolderPicker(std::function<QString(QWidget*, const QString&)> picker) { m_pickFolder = std::move(picker); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The handlers, named as the window's operations.
    void LoadScheduleWindow();
    void EnableReportFilters();
    void SelectTask();
    void CreateNewTask();
    void EditSelectedTask();
    void BrowseOutputFolder();
    void SaveSchedule();
    void DeleteSelectedTask();

    void fillTaskList();
    // The editing state (true) or the list state.
    void setEditing(bool editing);
    std::optional<Frequency> chosenFrequency() const;
    void chooseFrequency(std::optional<Frequency> frequency);
    ScheduledTask taskFromControls() const;
    void writeLogRow();

    std::unique_ptr<Ui::Form16> m_ui;
    Session& m_session;
    bool m_permitted;
    bool m_editMode = false; // EditMode: Save Schedule replaces the task List6 shows
    std::function<QString(QWidget*, const QString&)> m_pickFolder;
    bool m_shownBefore = false;

    QButtonGroup* m_outputGroup = nullptr;
    QButtonGroup* m_frequencyGroup = nullptr;
};

} // namespace Reports
