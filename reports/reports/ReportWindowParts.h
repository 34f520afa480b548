#pragma once

#include "reports/common/DatabaseJob.h"
#include "reports/common/WindowHeader.h"
#include "reports/reports/ReportPages.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDate;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace Reports {

// Controls that the preset and the custom report windows share. Each window
// lays them out in its own .ui file under the same names; these views take
// them from the window's Ui class (of) and wire them the way both windows
// use them.

// Runs choose when the user chooses an entry of the report list: a click,
// also on the entry already chosen, or the keyboard moving to an entry. A
// row that the list makes current by itself (as when the window is
// activated and the list takes the focus) chooses nothing.
void onReportChosen(QListWidget* list, QWidget* window, const std::function<void()>& choose);

// The date range: "Date:" (Label4), the "Start Date" and "End Date" check
// boxes (Check1, Check2), the date boxes (Text3, Text4) and their calendar
// buttons (Command2, Command3); the month calendar (Calendar1), with its
// month buttons (Command5, Command6) and the month it shows between them
// (calendarMonth), lies on a panel (CalendarPanel) over the window while a
// date is picked.
struct DateRangeControls {
    QLabel* label = nullptr;
    QCheckBox* startTick = nullptr;
    QLineEdit* startDate = nullptr;
    QPushButton* startCalendar = nullptr;
    QCheckBox* endTick = nullptr;
    QLineEdit* endDate = nullptr;
    QPushButton* endCalendar = nullptr;
    QFrame* panel = nullptr;
    QCalendarWidget* calendar = nullptr;
    QPushButton* previousMonth = nullptr;
    QPushButton* nextMonth = nullptr;
    QLabel* month = nullptr;

    template <class Ui>
    static DateRangeControls of(const Ui& ui)
    {
        return {.label = ui.Label4,
                .startTick = ui.Check1,
                .startDate = ui.Text3,
                .startCalendar = ui.Command2,
                .endTick = ui.Check2,
                .endDate = ui.Text4,
                .endCalendar = ui.Command3,
                .panel = ui.CalendarPanel,
                .calendar = ui.Calendar1,
                .previousMonth = ui.Command5,
                .nextMonth = ui.Command6,
                .month = ui.calendarMonth};
    }

    // The panel hidden; the calendar buttons show it, a picked day goes into
    // its box, the month buttons turn the month. A key released in a date box
    // ticks its check box when the box holds text and unticks it when the box
    // is empty. target is the window's own value of which box the calendar
    // serves: 1 the start date, 2 the end date, 0 before either button was used.
    void wire(QWidget* window, int& target) const;

    // The calendar set to today and shown, serving that box.
    void showCalendar(int& target, int serves) const;
    // A picked day: into the box the calendar serves, whose check box is
    // ticked; the calendar and its month buttons are hidden in every case.
    void pickDate(int target, const QDate& date) const;
};

// The filter rows of the "Details" frame: "Account Code:" (Label2, Text1),
// "Duration:" (Label3, Text2) with "Greater Than" and "Less Than" (Option4,
// Option5, a group of their own), the date range, and "Extension:" (Label5,
// Text5).
struct FilterControls {
    QLabel* accountLabel = nullptr;
    QLineEdit* account = nullptr;
    QLabel* durationLabel = nullptr;
    QLineEdit* duration = nullptr;
    QRadioButton* greater = nullptr;
    QRadioButton* less = nullptr;
    DateRangeControls dates;
    QLabel* extensionLabel = nullptr;
    QLineEdit* extension = nullptr;

    template <class Ui>
    static FilterControls of(const Ui& ui)
    {
        return {.accountLabel = ui.Label2,
                .account = ui.Text1,
                .durationLabel = ui.Label3,
                .duration = ui.Text2,
                .greater = ui.Option4,
                .less = ui.Option5,
                .dates = DateRangeControls::of(ui),
                .extensionLabel = ui.Label5,
                .extension = ui.Text5};
    }
};

// The output choice: the frame "Output Report" (Frame1) with "On Screen",
// "To Printer" and "In External Application" (Option1 to Option3), the
// printer list (Combo1) and the program list (Combo2).
struct OutputControls {
    QGroupBox* frame = nullptr;
    QRadioButton* toScreen = nullptr;
    QRadioButton* toPrinter = nullptr;
    QRadioButton* toProgram = nullptr;
    QComboBox* printers = nullptr;
    QComboBox* programs = nullptr;

    template <class Ui>
    static OutputControls of(const Ui& ui)
    {
        return {.frame = ui.Frame1,
                .toScreen = ui.Option1,
                .toPrinter = ui.Option2,
                .toProgram = ui.Option3,
                .printers = ui.Combo1,
                .programs = ui.Combo2};
    }

    // The lists filled (the installed printers, the program table's
    // entries), "On Screen" selected and both lists disabled with nothing
    // chosen; the printer list is enabled while "To Printer" is selected,
    // the program list while "In External Application" is.
    void wire(QWidget* window) const;
};

// The wait panel (Frame4) laid over the window while a report is made:
// "Please Wait" (Label6), "Your selected report is being generated."
// (Label7), the progress bar (ProgressBar1), the progress text (Label8) and
// "Transferring To Report Viewer..." (Label9, shown at the hand-off) and
// Cancel (CancelPrint, shown while the report prints).
struct WaitPanel {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* progressText = nullptr;
    QLabel* transferring = nullptr;
    QPushButton* cancelPrint = nullptr;

    template <class Ui>
    static WaitPanel of(const Ui& ui)
    {
        return {.frame = ui.Frame4,
                .title = ui.Label6,
                .bar = ui.ProgressBar1,
                .progressText = ui.Label8,
                .transferring = ui.Label9,
                .cancelPrint = ui.CancelPrint};
    }

    // The title a size larger than the window's text; the panel hidden.
    void prepare() const;
    // Back to "Processing Record 0 of 0", shown over the other controls.
    void start() const;
    void progress(qint64 done, qint64 total, const QString& text) const;
    void hide() const;
};

// The body the preset and the custom report windows share: their filter,
// output and wait controls, the frame and head, the wiring both windows
// give them, and a report run as a job with the wait panel over the window.
// Each window keeps its own layout and names; a window holds one body.
struct ReportWindowBody {
    QWidget* window = nullptr;
    FilterControls filters;
    OutputControls output;
    WaitPanel wait;

    // The controls taken from ui (its report list List2 and Cancel
    // Command4), the frame and head set up, the date range wired to the
    // window's calendarTarget, the output frame and the wait panel prepared,
    // Cancel closing the window and a chosen report running choose.
    template <class Ui>
    void setUp(QWidget* reportWindow, Ui& ui, int& calendarTarget, const std::function<void()>& choose)
    {
        window = reportWindow;
        filters = FilterControls::of(ui);
        output = OutputControls::of(ui);
        wait = WaitPanel::of(ui);
        WindowHeader::setUp(window, ui);
        wire(ui.List2, ui.Command4, calendarTarget, choose);
    }

    // The wait panel hidden and message shown in an exclamation box.
    void refuse(const QString& message) const;
    // work started as a job on the program's database with the wait panel
    // shown and following its progress; done gets the job's value. A job
    // that could not run is refused with NotRunMessage and its reason.
    void run(DatabaseWork work, const std::function<void(const QVariant&)>& done) const;
    // A report printed as a job with the wait panel shown, following its
    // pages, its Cancel stopping the print; ended gets whether every page
    // was printed (false: cancelled or failed, the window then as it was).
    // A failure is refused with its reason.
    void print(const ReportPages& pages, std::shared_ptr<QPrinter> printer,
               const std::function<void(bool printed)>& ended) const;

    static inline const QString NotRunMessage = QStringLiteral("The report could not be run: ");

private:
    void wire(QListWidget* reports, QPushButton* close, int& calendarTarget, const std::function<void()>& choose) const;
};

} // namespace Reports
