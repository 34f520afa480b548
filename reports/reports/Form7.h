#pragma once

#include "reports/reports/PresetReportRun.h"
#include "reports/reports/ReportWindowParts.h"

#include <QMarginsF>
#include <QWidget>

#include <memory>

class QPrinter;
class QTextEdit;

namespace Ui {
class Form7;
}

namespace Reports {

struct Session;

// The preset reports window: pick a report, fill in the filters it offers,
// choose where it goes and run it as a job. Its controls are laid out in
// Form7.ui.
class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(Session& session, QWidget* parent = nullptr);
    ~Form7() override;

    // Which box the calendar writes to: 1 start date, 2 end date, 0 not yet used.
    int CalendarTarget = 0;

    // Prints a rich-text box page by page inside margins in points from the
    // paper's edges. Nothing in the window calls it.
    static bool PrintRTF(const QTextEdit& RTF, QPrinter& printer, const QMarginsF& margins, QString* error);

private:
    void wireControls();
    void loadLists();
    void chooseReport();
    void runReport();
    void finishRun(const PresetReportResult& result);
    ReportOutput chosenOutput() const;

    Session& m_session;
    std::unique_ptr<Ui::Form7> m_ui;
    ReportWindowBody m_body;
    QList<QWidget*> m_filterControls[7];
};

} // namespace Reports
