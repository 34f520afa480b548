#pragma once

#include "reports/reports/CustomReportRun.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "reports/reports/ReportWindowParts.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct Session;

// The custom report designer: tick the columns, set the filters and the
// output, keep the layout under a name and run it as a job.
class Form10 : public QWidget {
    Q_OBJECT
public:
    explicit Form10(Session& session, QWidget* parent = nullptr);

    // Which box the calendar writes to: 1 start date, 2 end date, 0 not yet used.
    int CalendarTarget = 0;

    // The controls' values, and setting them all (the window's enabling aside).
    DesignerValues values() const;
    void setValues(const DesignerValues& values);

private:
    void buildControls();
    void load();
    void chooseReport();
    // What a report choice enables (the calendar buttons follow their check boxes).
    QList<QWidget*> designerControls() const;
    void saveReport();
    void runReport();
    void finishRun(const CustomReportRequest& request, const CustomReportResult& result);
    void refuse(const QString& message);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Session& m_session;
    QString m_folder;                     // the definitions folder
    QListWidget* m_reports = nullptr;     // List2
    QWidget* m_columnsFrame = nullptr;    // Frame5
    QListWidget* m_columns = nullptr;     // List1
    QLabel* m_nameLabel = nullptr;        // Label10
    QLineEdit* m_name = nullptr;          // Text6
    QPushButton* m_save = nullptr;        // Command7
    QPushButton* m_delete = nullptr;      // Command8
    QWidget* m_details = nullptr;         // Frame3
    FilterControls m_filters;
    OutputControls m_output;
    QPushButton* m_run = nullptr;         // Command1
    WaitPanel m_wait;
};
