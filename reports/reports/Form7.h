#pragma once

#include "reports/reports/PresetReportRun.h"
#include "reports/reports/ReportWindowParts.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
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
    void runReport();
    void finishRun(const PresetReportResult& result);
    void refuse(const QString& message);
    ReportOutput chosenOutput() const;

    Session& m_session;
    QListWidget* m_list = nullptr;
    QLineEdit* m_reportName = nullptr;   // Text6
    FilterControls m_filters;
    QCheckBox* m_graph = nullptr;        // Check3
    QComboBox* m_sites = nullptr;        // Combo3
    QComboBox* m_groups = nullptr;       // Combo4
    QComboBox* m_timeFrom = nullptr;     // Combo5
    QComboBox* m_timeTo = nullptr;       // Combo6
    OutputControls m_output;
    QPushButton* m_run = nullptr;        // Command1
    WaitPanel m_wait;
    QList<QWidget*> m_filterControls[7];
};
