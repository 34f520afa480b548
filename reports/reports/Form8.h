#pragma once

#include "reports/reports/ReportPages.h"

#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class Form8;
}
class QPrinter;

namespace Reports {

struct Session;

// The viewer's browser: no links followed, no context menu, pictures read
// from their absolute paths (a missing one shows nothing).
class ReportBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReportBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// The report viewer: a report file shown in pages of rows, printed through
// a print preview. Closing it shows the main menu and deletes the file.
// Its controls are laid out in Form8.ui.
class Form8 : public QWidget {
    Q_OBJECT
public:
    explicit Form8(Session& session, QWidget* parent = nullptr);
    ~Form8() override;

    // Shows the report file of a run (its folder held while shown).
    void showReport(const QString& file, const QString& runFolder, const ReportLayout& layout);
    void showPage(int index);
    int currentPage() const { return m_page; }
    int pageCount() const { return m_pages ? m_pages->pageCount() : 0; }

    // How Print Report shows its preview: paint is called with the printer
    // to print on; true when the user printed. The default is the print
    // preview dialog; tests put their own.
    using Preview = std::function<bool(QPrinter& printer, const std::function<void(QPrinter*)>& paint)>;
    static void setPreview(Preview preview);

private:
    void printReport();
    void resizeEvent(QResizeEvent* event) override;

    Session& m_session;
    std::unique_ptr<Ui::Form8> m_ui;
    std::optional<ReportPages> m_pages;
    int m_page = 0;
    QString m_file;
    QString m_runFolder;
};

} // namespace Reports
