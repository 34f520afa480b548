/*
 * Wires the controls a report window shares: a date range whose two ends share one pop-up
 * calendar, the choice of screen, printer or program, and a wait panel driven by background jobs.
 * ReportWindowBody::wire connects them once. run and print then start a Job, show the panel, pass
 * its progress on, and on finishing either hide the panel and call the caller back or show the
 * error. The calendar's target is 1 for the start and 2 for the end; it is an int the caller owns,
 * which the lambdas read through a pointer, so it must outlive the connections.
 */
#include "reports/reports/ReportWindowParts.h"

#include "platform/MessageBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/reports/ExternalPrograms.h"
#include "reports/reports/PresetReportsChoices.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/Database.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace Reports {

namespace {

// Ticks the box when the date box holds any text after a key release.
class TickOnKeyRelease : public QObject {
public:
    // Parented to the box, so it is deleted with it.
    TickOnKeyRelease(QLineEdit* box, QCheckBox* tick)
        : QObject(box), m_box(box), m_tick(tick)
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Emptying the box, for instance by deleting its last character, clears the tick again.
        if (event->type() == QEvent::KeyRelease)
            m_tick->setChecked(!m_box->text().isEmpty());
        // Returns false so that the key still reaches the box.
        return false;
    }

private:
    QLineEdit* m_box;
    QCheckBox* m_tick;
};

} // namespace

void onReportChosen(QListWidget* list, QWidget* window, const std::function<void()>& choose)
{
    QObject::connect(list, &QListWidget::itemClicked, window, [choose] { choose(); });
    // The keyboard selects the row it moves to; the focus and a mouse press
    // make a row current before anything is selected.
    QObject::connect(list, &QListWidget::currentItemChanged, window, [choose](QListWidgetItem* current) {
        if (current && current->isSelected())
            choose();
    });
}

void DateRangeControls::wire(QWidget* window, int& target) const
{
    // The lambdas copy the widget pointers rather than this, which may be a temporary.
    const DateRangeControls c = *this;
    // QLocale::c() gives English month names whatever the system locale.
    const auto showMonth = [month = c.month](int year, int monthNumber) {
        month->setText(QLocale::c().standaloneMonthName(monthNumber) + QLatin1Char(' ') + QString::number(year));
    };
    showMonth(calendar->yearShown(), calendar->monthShown());
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month, showMonth);
    panel->hide();

    int* serving = &target;
    QObject::connect(startCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 1); });
    QObject::connect(endCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 2); });
    // Both a click and activation (a double click or Enter) pick the date.
    const auto pick = [c, serving](const QDate& date) { c.pickDate(*serving, date); };
    QObject::connect(calendar, &QCalendarWidget::clicked, window, pick);
    QObject::connect(calendar, &QCalendarWidget::activated, window, pick);
    QObject::connect(previousMonth, &QPushButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(nextMonth, &QPushButton::clicked, calendar, &QCalendarWidget::showNextMonth);
    // The filters are parented to the boxes, which own them.
    new TickOnKeyRelease(startDate, startTick);
    new TickOnKeyRelease(endDate, endTick);
}

void DateRangeControls::showCalendar(int& target, int serves) const
{
    target = serves;
    // The calendar opens on today's date each time, not on the date in the box.
    calendar->setSelectedDate(QDate::currentDate());
    panel->show();
    panel->raise();
}

void DateRangeControls::pickDate(int target, const QDate& date) const
{
    // Any other target fills nothing but still hides the panel.
    if (target == 1) {
        startDate->setText(PresetReportsChoices::dateText(date));
        startTick->setChecked(true);
    } else if (target == 2) {
        endDate->setText(PresetReportsChoices::dateText(date));
        endTick->setChecked(true);
    }
    panel->hide();
}

void OutputControls::wire(QWidget* window) const
{
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        printers->addItem(printer.printerName());
    // An index of -1 leaves no printer or program chosen until the user picks one.
    printers->setCurrentIndex(-1);
    programs->addItems(ExternalPrograms::listed());
    programs->setCurrentIndex(-1);
    toScreen->setChecked(true);
    printers->setEnabled(false);
    programs->setEnabled(false);

    // Each toggle, of the button turned off as well as the one turned on, re-reads all three, so
    // the enabled state always matches the checked option.
    const auto follow = [c = *this] {
        c.printers->setEnabled(c.toPrinter->isChecked());
        c.programs->setEnabled(c.toProgram->isChecked());
    };
    for (QRadioButton* option : {toScreen, toPrinter, toProgram})
        QObject::connect(option, &QRadioButton::toggled, window, follow);
}

void WaitPanel::prepare() const
{
    QFont larger = title->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    title->setFont(larger);
    transferring->hide();
    cancelPrint->hide();
    frame->hide();
}

void WaitPanel::start() const
{
    transferring->hide();
    bar->setValue(0);
    // Resets any text an earlier run left behind.
    progressText->setText(QStringLiteral("Processing Record 0 of 0"));
    frame->show();
    frame->raise();
}

void WaitPanel::progress(qint64 done, qint64 total, const QString& text) const
{
    // Scaled to 1000 steps so that qint64 counts fit the bar's int: 250 of 2000 shows 125. A total
    // of 0 sets the maximum to 0, which the bar shows as busy.
    bar->setMaximum(total > 0 ? 1000 : 0);
    bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    if (!text.isEmpty())
        progressText->setText(text);
}

void WaitPanel::hide() const
{
    cancelPrint->hide();
    frame->hide();
}

void ReportWindowBody::wire(QListWidget* reports, QPushButton* close, int& calendarTarget,
                            const std::function<void()>& choose) const
{
    filters.dates.wire(window, calendarTarget);
    output.wire(window);
    connectCloseButton(close, window);
    wait.prepare();
    onReportChosen(reports, window, choose);
}

void ReportWindowBody::refuse(const QString& message) const
{
    wait.hide();
    MessageBox::show(message, ReportsTitle, MessageBox::Icon::Exclamation);
}

void ReportWindowBody::run(DatabaseWork work, const std::function<void(const QVariant&)>& done) const
{
    wait.start();
    // wait.frame is kept enabled while the job disables the window's other controls.
    Job* job = startDatabaseJob(window, jobDatabaseSettings(), std::move(work), {wait.frame});
    // A copy, so that the lambda holds widget pointers and not this.
    const WaitPanel panel = wait;
    QObject::connect(job, &Job::progressed, window, [panel](qint64 finished, qint64 total, const QString& text) {
        panel.progress(finished, total, text);
    });
    const ReportWindowBody body = *this;
    QObject::connect(job, &Job::finished, window, [body, done](const JobResult& result) {
        // On failure, refuse hides the panel and done is never called.
        if (!result.ok)
            return body.refuse(NotRunMessage + result.error);
        done(result.value);
    });
}

void ReportWindowBody::print(const ReportPages& pages, std::shared_ptr<QPrinter> printer,
                             const std::function<void(bool printed)>& ended) const
{
    wait.start();
    wait.progressText->setText(QStringLiteral("Printing page 0 of 0"));
    wait.cancelPrint->show();
    Job* job = ReportPrinter::startPrint(window, pages, std::move(printer), {wait.frame});
    const WaitPanel panel = wait;
    QObject::connect(job, &Job::progressed, window, [panel](qint64 done, qint64 total, const QString& text) {
        panel.progress(done, total, text);
    });
    // The job is the receiver, so the connection ends when the job goes.
    QObject::connect(wait.cancelPrint, &QPushButton::clicked, job, &Job::cancel);
    const ReportWindowBody body = *this;
    QObject::connect(job, &Job::finished, window, [body, ended](const JobResult& result) {
        if (result.ok)
            body.wait.hide();
        else
            body.refuse(QStringLiteral("The report could not be printed: ") + result.error);
        // ended is called in every case: false on failure or cancel, true only when the job
        // reports the report printed.
        ended(result.ok && result.value.toBool());
    });
}

} // namespace Reports
