#pragma once

#include "reports/reports/PresetReportRun.h"

#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct Session;

// The preset reports window: pick a report, fill in the filters it offers,
// choose where it goes and run it as a job.
class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(Session& session, QWidget* parent = nullptr);

    // Which box the calendar writes to: 1 start date, 2 end date, 0 not yet used.
    int CalendarTarget = 0;

private:
    void buildControls();
    void loadLists();
    void chooseReport();
    void showCalendar(int target);
    void pickDate(const QDate& date);
    void chooseOutput();
    void runReport();
    void finishRun(const PresetReportResult& result);
    void showToScreen(const PresetReportResult& result);
    bool printReport(const PresetReportResult& result);
    bool openInProgram(const PresetReportResult& result);
    void refuse(const QString& message);
    ReportOutput chosenOutput() const;

    Session& m_session;
    QListWidget* m_list = nullptr;
    QLineEdit* m_reportName = nullptr;   // Text6
    QLineEdit* m_account = nullptr;      // Text1
    QLineEdit* m_duration = nullptr;     // Text2
    QLineEdit* m_startDate = nullptr;    // Text3
    QLineEdit* m_endDate = nullptr;      // Text4
    QLineEdit* m_extension = nullptr;    // Text5
    QRadioButton* m_greater = nullptr;   // Option4
    QRadioButton* m_less = nullptr;      // Option5
    QCheckBox* m_startTick = nullptr;    // Check1
    QCheckBox* m_endTick = nullptr;      // Check2
    QCheckBox* m_graph = nullptr;        // Check3
    QPushButton* m_startCalendar = nullptr;   // Command2
    QPushButton* m_endCalendar = nullptr;     // Command3
    QPushButton* m_previousMonth = nullptr;   // Command5
    QPushButton* m_nextMonth = nullptr;       // Command6
    QCalendarWidget* m_calendar = nullptr;
    QComboBox* m_sites = nullptr;        // Combo3
    QComboBox* m_groups = nullptr;       // Combo4
    QComboBox* m_timeFrom = nullptr;     // Combo5
    QComboBox* m_timeTo = nullptr;       // Combo6
    QWidget* m_output = nullptr;         // Frame1
    QRadioButton* m_toScreen = nullptr;  // Option1
    QRadioButton* m_toPrinter = nullptr; // Option2
    QRadioButton* m_toProgram = nullptr; // Option3
    QComboBox* m_printers = nullptr;     // Combo1
    QComboBox* m_programs = nullptr;     // Combo2
    QPushButton* m_run = nullptr;        // Command1
    QFrame* m_wait = nullptr;            // Frame4
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;    // Label8
    QLabel* m_transferring = nullptr;    // Label9
    QList<QWidget*> m_filterControls[7];
};
