#pragma once

#include "reports/reports/CustomReportRun.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "reports/reports/ReportWindowParts.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Form10;
}

namespace Reports {

struct Session;

// The custom report designer: tick the columns, set the filters and the
// output, keep the layout under a name and run it as a job. Its controls
// are laid out in Form10.ui.
class Form10 : public QWidget {
    Q_OBJECT
public:
    explicit Form10(Session& session, QWidget* parent = nullptr);
    ~Form10() override;

    // Which box the calendar writes to: 1 start date, 2 end date, 0 not yet used.
    int CalendarTarget = 0;

    // The controls' values, and setting them all (the window's enabling aside).
    DesignerValues values() const;
    void setValues(const DesignerValues& values);

private:
    void wireControls();
    void load();
    void chooseReport();
    // What a report choice enables (the calendar buttons follow their check boxes).
    QList<QWidget*> designerControls() const;
    void saveReport();
    void runReport();
    void finishRun(const CustomReportRequest& request, const CustomReportResult& result);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Session& m_session;
    std::unique_ptr<Ui::Form10> m_ui;
    QString m_folder; // the definitions folder
    ReportWindowBody m_body;
};

} // namespace Reports
