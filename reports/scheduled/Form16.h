#pragma once

#include "reports/scheduled/ScheduledTask.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
struct Session;

// The scheduled reports window: lists the scheduled report tasks, creates,
// edits and deletes them (ScheduleService does the work). A sub-screen of
// the options window, which comes back when it closes.
class Form16 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to manage scheduled reports.");
    // The right "Options > Scheduled Reports".
    static constexpr int ScheduledReportsRight = 27;
    static inline const QString FolderPrompt = QStringLiteral("Select Output Folder");

    explicit Form16(Session& session, QWidget* parent = nullptr);

    // Where the folder picker of "..." comes from (tests answer it).
    void setFolderPicker(std::function<QString(QWidget*, const QString&)> picker) { m_pickFolder = std::move(picker); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTaskFrame();
    void buildTaskControls();
    void buildScheduleFrame();
    void buildOutputFrame();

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

    Session& m_session;
    bool m_permitted;
    bool m_editMode = false;   // EditMode: Save Schedule replaces the task List6 shows
    std::function<QString(QWidget*, const QString&)> m_pickFolder;
    bool m_shownBefore = false;

    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    QListWidget* m_list6 = nullptr;
    QListWidget* m_list2 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command5 = nullptr;
    QPushButton* m_command6 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;   // Account
    QLineEdit* m_text4 = nullptr;   // Date
    QLineEdit* m_text5 = nullptr;   // Duration
    QLineEdit* m_text6 = nullptr;   // Extension
    QLineEdit* m_text7 = nullptr;   // Site
    QComboBox* m_combo5 = nullptr;
    QComboBox* m_combo6 = nullptr;
    QLabel* m_label9 = nullptr;
    QLabel* m_label10 = nullptr;
    QLabel* m_label11 = nullptr;
    QLabel* m_label12 = nullptr;
    QLabel* m_label13 = nullptr;
    QLabel* m_label14 = nullptr;
    QRadioButton* m_option1 = nullptr;   // Exported File
    QRadioButton* m_option2 = nullptr;   // Email
    QRadioButton* m_option3 = nullptr;   // Hourly
    QRadioButton* m_option4 = nullptr;   // Daily
    QRadioButton* m_option5 = nullptr;   // Weekly
    QRadioButton* m_option6 = nullptr;   // Monthly
    QButtonGroup* m_outputGroup = nullptr;
    QButtonGroup* m_frequencyGroup = nullptr;
};
