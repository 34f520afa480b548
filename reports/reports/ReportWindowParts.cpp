#include "reports/reports/ReportWindowParts.h"

#include "reports/reports/ExternalPrograms.h"
#include "reports/reports/PresetReportsChoices.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Ticks the box when the date box holds any text after a key release.
class TickOnKeyRelease : public QObject {
public:
    TickOnKeyRelease(QLineEdit* box, QCheckBox* tick) : QObject(box), m_box(box), m_tick(tick)
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            m_tick->setChecked(!m_box->text().isEmpty());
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
    const DateRangeControls c = *this;
    const auto showMonth = [month = c.month](int year, int monthNumber) {
        month->setText(QLocale::c().standaloneMonthName(monthNumber) + QLatin1Char(' ') + QString::number(year));
    };
    showMonth(calendar->yearShown(), calendar->monthShown());
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month, showMonth);
    panel->hide();

    int* serving = &target;
    QObject::connect(startCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 1); });
    QObject::connect(endCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 2); });
    const auto pick = [c, serving](const QDate& date) { c.pickDate(*serving, date); };
    QObject::connect(calendar, &QCalendarWidget::clicked, window, pick);
    QObject::connect(calendar, &QCalendarWidget::activated, window, pick);
    QObject::connect(previousMonth, &QPushButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(nextMonth, &QPushButton::clicked, calendar, &QCalendarWidget::showNextMonth);
    new TickOnKeyRelease(startDate, startTick);
    new TickOnKeyRelease(endDate, endTick);
}

void DateRangeControls::showCalendar(int& target, int serves) const
{
    target = serves;
    calendar->setSelectedDate(QDate::currentDate());
    panel->show();
    panel->raise();
}

void DateRangeControls::pickDate(int target, const QDate& date) const
{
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
    printers->setCurrentIndex(-1);
    programs->addItems(ExternalPrograms::listed());
    programs->setCurrentIndex(-1);
    toScreen->setChecked(true);
    printers->setEnabled(false);
    programs->setEnabled(false);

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
    frame->hide();
}

void WaitPanel::start() const
{
    transferring->hide();
    bar->setValue(0);
    progressText->setText(QStringLiteral("Processing Record 0 of 0"));
    frame->show();
    frame->raise();
}

void WaitPanel::progress(qint64 done, qint64 total, const QString& text) const
{
    bar->setMaximum(total > 0 ? 1000 : 0);
    bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    if (!text.isEmpty())
        progressText->setText(text);
}

void WaitPanel::hide() const
{
    frame->hide();
}

QLabel* namedLabel(const char* name, const QString& text)
{
    return named(new QLabel(text), name);
}

DateRangeControls DateRangeControls::create(QWidget* window, int& target, QPoint panelAt)
{
    DateRangeControls c;
    c.label = namedLabel("Label4", "Date:");
    c.startTick = named(new QCheckBox(QStringLiteral("Start Date")), "Check1");
    c.startDate = named(new QLineEdit, "Text3", "Enter a start date");
    c.startCalendar = named(new QPushButton(QStringLiteral("...")), "Command2", "Show calendar");
    c.endTick = named(new QCheckBox(QStringLiteral("End Date")), "Check2");
    c.endDate = named(new QLineEdit, "Text4", "Enter an end date");
    c.endCalendar = named(new QPushButton(QStringLiteral("...")), "Command3", "Show calendar");
    for (QPushButton* button : {c.startCalendar, c.endCalendar})
        button->setFixedWidth(32);

    // The calendar lies on a panel over the window, the month it shows
    // between the two month buttons.
    c.panel = named(new QFrame(window), "CalendarPanel");
    c.panel->setFrameShape(QFrame::Box);
    c.panel->setAutoFillBackground(true);
    c.panel->setGeometry(panelAt.x(), panelAt.y(), 320, 250);
    auto* layout = new QVBoxLayout(c.panel);
    layout->setContentsMargins(4, 4, 4, 4);
    c.calendar = named(new QCalendarWidget, "Calendar1", "Click a day to select it");
    c.calendar->setNavigationBarVisible(false);
    c.calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(c.calendar, 1);
    c.previousMonth = named(new QPushButton(QStringLiteral("<")), "Command5", "Go back one month");
    c.nextMonth = named(new QPushButton(QStringLiteral(">")), "Command6", "Go forward one month");
    auto* month = new QLabel;
    month->setAlignment(Qt::AlignCenter);
    QFont monthFont = month->font();
    monthFont.setBold(true);
    month->setFont(monthFont);
    const auto showMonth = [month](int year, int monthNumber) {
        month->setText(QLocale::c().standaloneMonthName(monthNumber) + QLatin1Char(' ') + QString::number(year));
    };
    showMonth(c.calendar->yearShown(), c.calendar->monthShown());
    QObject::connect(c.calendar, &QCalendarWidget::currentPageChanged, month, showMonth);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(c.previousMonth);
    monthRow->addWidget(month, 1);
    monthRow->addWidget(c.nextMonth);
    layout->addLayout(monthRow);
    c.panel->hide();

    int* serving = &target;
    QObject::connect(c.startCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 1); });
    QObject::connect(c.endCalendar, &QPushButton::clicked, window, [c, serving] { c.showCalendar(*serving, 2); });
    const auto pick = [c, serving](const QDate& date) { c.pickDate(*serving, date); };
    QObject::connect(c.calendar, &QCalendarWidget::clicked, window, pick);
    QObject::connect(c.calendar, &QCalendarWidget::activated, window, pick);
    QObject::connect(c.previousMonth, &QPushButton::clicked, c.calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(c.nextMonth, &QPushButton::clicked, c.calendar, &QCalendarWidget::showNextMonth);
    new TickOnKeyRelease(c.startDate, c.startTick);
    new TickOnKeyRelease(c.endDate, c.endTick);
    return c;
}

FilterControls FilterControls::create(QWidget* window, QGridLayout* grid, int& calendarTarget, QPoint panelAt)
{
    FilterControls c;
    c.accountLabel = namedLabel("Label2", QStringLiteral("Account Code:"));
    c.account = named(new QLineEdit, "Text1", QStringLiteral("Enter an account code"));
    grid->addWidget(c.accountLabel, 0, 0);
    grid->addWidget(c.account, 0, 1, 1, 3);

    c.durationLabel = namedLabel("Label3", QStringLiteral("Duration:"));
    c.duration = named(new QLineEdit, "Text2", QStringLiteral("Enter a duration (eg 00:01:00)"));
    c.greater = named(new QRadioButton(QStringLiteral("Greater Than")), "Option4");
    c.less = named(new QRadioButton(QStringLiteral("Less Than")), "Option5");
    auto* durationBox = new QWidget;   // keeps the two choices apart from the output choices
    auto* durationRow = new QHBoxLayout(durationBox);
    durationRow->setContentsMargins(0, 0, 0, 0);
    durationRow->addWidget(c.greater);
    durationRow->addWidget(c.less);
    grid->addWidget(c.durationLabel, 1, 0);
    grid->addWidget(c.duration, 1, 1);
    grid->addWidget(durationBox, 1, 2, 1, 2);

    c.dates = DateRangeControls::create(window, calendarTarget, panelAt);
    grid->addWidget(c.dates.label, 2, 0);
    grid->addWidget(c.dates.startTick, 2, 1);
    grid->addWidget(c.dates.startDate, 2, 2);
    grid->addWidget(c.dates.startCalendar, 2, 3);
    grid->addWidget(c.dates.endTick, 3, 1);
    grid->addWidget(c.dates.endDate, 3, 2);
    grid->addWidget(c.dates.endCalendar, 3, 3);

    c.extensionLabel = namedLabel("Label5", QStringLiteral("Extension:"));
    c.extension = named(new QLineEdit, "Text5", QStringLiteral("Enter an extension number"));
    grid->addWidget(c.extensionLabel, 4, 0);
    grid->addWidget(c.extension, 4, 1, 1, 3);
    return c;
}

OutputControls OutputControls::create(QWidget* window)
{
    OutputControls c;
    c.frame = named(new QGroupBox(QStringLiteral("Output Report")), "Frame1");
    auto* grid = new QGridLayout(c.frame);
    c.toScreen = named(new QRadioButton(QStringLiteral("On Screen")), "Option1");
    c.toPrinter = named(new QRadioButton(QStringLiteral("To Printer")), "Option2");
    c.toProgram = named(new QRadioButton(QStringLiteral("In External Application")), "Option3");
    c.printers = named(new QComboBox, "Combo1");
    c.programs = named(new QComboBox, "Combo2");
    grid->addWidget(c.toScreen, 0, 0);
    grid->addWidget(c.toPrinter, 1, 0);
    grid->addWidget(c.printers, 1, 1);
    grid->addWidget(c.toProgram, 2, 0);
    grid->addWidget(c.programs, 2, 1);
    grid->setColumnStretch(1, 1);

    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        c.printers->addItem(printer.printerName());
    c.printers->setCurrentIndex(-1);
    c.programs->addItems(ExternalPrograms::listed());
    c.programs->setCurrentIndex(-1);
    c.toScreen->setChecked(true);
    c.printers->setEnabled(false);
    c.programs->setEnabled(false);

    const auto follow = [c] {
        c.printers->setEnabled(c.toPrinter->isChecked());
        c.programs->setEnabled(c.toProgram->isChecked());
    };
    for (QRadioButton* option : {c.toScreen, c.toPrinter, c.toProgram})
        QObject::connect(option, &QRadioButton::toggled, window, follow);
    return c;
}

WaitPanel WaitPanel::create(QWidget* window)
{
    WaitPanel p;
    p.frame = named(new QFrame(window), "Frame4");
    p.frame->setFrameShape(QFrame::Box);
    p.frame->setAutoFillBackground(true);
    p.frame->setGeometry(window->width() / 2 - 200, window->height() / 2 - 80, 400, 160);
    auto* layout = new QVBoxLayout(p.frame);
    auto* label6 = namedLabel("Label6", "Please Wait");
    QFont bold = label6->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    label6->setFont(bold);
    layout->addWidget(label6, 0, Qt::AlignHCenter);
    layout->addWidget(namedLabel("Label7", "Your selected report is being generated."), 0, Qt::AlignHCenter);
    p.bar = named(new QProgressBar, "ProgressBar1");
    p.bar->setTextVisible(false);
    layout->addWidget(p.bar);
    p.progressText = namedLabel("Label8", "Processing Record 0 of 0");
    layout->addWidget(p.progressText, 0, Qt::AlignHCenter);
    p.transferring = namedLabel("Label9", "Transferring To Report Viewer...");
    p.transferring->hide();
    layout->addWidget(p.transferring, 0, Qt::AlignHCenter);
    p.frame->hide();
    return p;
}

