#pragma once

#include "reports/reports/CustomReportRun.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "reports/reports/ReportWindowParts.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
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
    void enableDesigner();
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
    QLineEdit* m_account = nullptr;       // Text1
    QLineEdit* m_duration = nullptr;      // Text2
    QRadioButton* m_greater = nullptr;    // Option4
    QRadioButton* m_less = nullptr;       // Option5
    QLineEdit* m_extension = nullptr;     // Text5
    QList<QWidget*> m_labels;             // Label2 to Label5
    DateRangeControls m_dates;
    OutputControls m_output;
    QPushButton* m_run = nullptr;         // Command1
    WaitPanel m_wait;
};
