#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDate;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// Controls that the preset and the custom report windows share, created
// with their names, captions and tips and wired the way both windows use
// them. Each window places them in its own layout.

// A control given its name (its objectName) and tool tip.
template <class T>
T* named(T* control, const char* name, const QString& toolTip = {})
{
    control->setObjectName(QString::fromLatin1(name));
    if (!toolTip.isEmpty())
        control->setToolTip(toolTip);
    return control;
}
QLabel* namedLabel(const char* name, const QString& text);

// Runs choose when the user chooses an entry of the report list: a click,
// also on the entry already chosen, or the keyboard moving to an entry. A
// row that the list makes current by itself (as when the window is
// activated and the list takes the focus) chooses nothing.
void onReportChosen(QListWidget* list, QWidget* window, const std::function<void()>& choose);

// The date range: "Date:" (Label4), the "Start Date" and "End Date" check
// boxes (Check1, Check2), the date boxes (Text3, Text4) and their calendar
// buttons (Command2, Command3); the month calendar (Calendar1), with its
// month buttons (Command5, Command6) and the month it shows between them,
// lies on a panel (CalendarPanel) over the window while a date is picked.
// A key released in a date box ticks its check box when the box holds text
// and unticks it when the box is empty.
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

    // target is the window's own value of which box the calendar serves:
    // 1 the start date, 2 the end date, 0 before either button was used.
    // The calendar panel's top left corner is at panelAt in the window.
    static DateRangeControls create(QWidget* window, int& target, QPoint panelAt);

    // The calendar set to today and shown, serving that box.
    void showCalendar(int& target, int serves) const;
    // A picked day: into the box the calendar serves, whose check box is
    // ticked; the calendar and its month buttons are hidden in every case.
    void pickDate(int target, const QDate& date) const;
};

// The filter rows of the "Details" frame, in rows 0 to 4 of its grid:
// "Account Code:" (Label2, Text1), "Duration:" (Label3, Text2) with "Greater
// Than" and "Less Than" (Option4, Option5, a group of their own), the date
// range, and "Extension:" (Label5, Text5).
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

    static FilterControls create(QWidget* window, QGridLayout* grid, int& calendarTarget, QPoint panelAt);
};

// The output choice: the frame "Output Report" (Frame1) with "On Screen",
// "To Printer" and "In External Application" (Option1 to Option3), the
// printer list (Combo1, the installed printers) and the program list (Combo2,
// the program table's entries). "On Screen" is selected and both lists are
// disabled with nothing chosen; the printer list is enabled while "To
// Printer" is selected, the program list while "In External Application" is.
struct OutputControls {
    QGroupBox* frame = nullptr;
    QRadioButton* toScreen = nullptr;
    QRadioButton* toPrinter = nullptr;
    QRadioButton* toProgram = nullptr;
    QComboBox* printers = nullptr;
    QComboBox* programs = nullptr;

    static OutputControls create(QWidget* window);
};

// The wait panel (Frame4) laid over the window while a report is made:
// "Please Wait" (Label6), "Your selected report is being generated."
// (Label7), the progress bar (ProgressBar1), the progress text (Label8) and
// "Transferring To Report Viewer..." (Label9, shown at the hand-off).
struct WaitPanel {
    QFrame* frame = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* progressText = nullptr;
    QLabel* transferring = nullptr;

    // Centred over the window, hidden.
    static WaitPanel create(QWidget* window);

    // Back to "Processing Record 0 of 0", shown over the other controls.
    void start() const;
    void progress(qint64 done, qint64 total, const QString& text) const;
    void hide() const;
};
