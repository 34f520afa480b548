#pragma once

#include "reports/reports/ReportPages.h"
#include "reports/reports/ReportPrinter.h"

#include <QDialog>

#include <functional>
#include <memory>

class Job;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;

namespace Reports {

// The print preview of a report: one printed page shown at a time, laid out
// when it is shown ("Page p of P", first, previous, next, last), and Print,
// which asks for the printer and prints on a worker: the preview answers
// meanwhile, its paging usable, shows "Printing page n of N" and its Cancel
// stops the print. accepted() once the report is printed; Cancel closes it
// when nothing prints.
class ReportPrintPreview : public QDialog {
    Q_OBJECT
public:
    // pages must be indexed.
    ReportPrintPreview(const ReportPages& pages, QWidget* parent = nullptr);
    ~ReportPrintPreview() override;

    int currentPage() const { return m_page; }
    int pageCount() const { return m_printed->pageCount(); }

    // How Print asks for the printer: true to print. The default is the
    // print dialog; tests put their own.
    using PrinterChoice = std::function<bool(QPrinter& printer)>;
    static void setPrinterChoice(PrinterChoice choice);

private:
    void showPage(int page);
    void print();
    void endPrint(bool printed, const QString& error);
    void reject() override;

    // Lays the pages out as the printer chosen will, so the preview never
    // shares the printer a print paints on.
    void layOut();

    ReportPages m_pages;
    std::shared_ptr<QPrinter> m_printer; // the printer chosen, printed on by the worker
    std::unique_ptr<QPrinter> m_shown;   // its paper and resolution, for the pages shown
    std::unique_ptr<PrintedReport> m_printed;
    int m_page = 0;
    Job* m_job = nullptr;

    QLabel* m_picture = nullptr;
    QLabel* m_pageNumber = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace Reports
