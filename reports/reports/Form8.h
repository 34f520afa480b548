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
// its print preview (ReportPrintPreview). Closing it shows the main menu and
// deletes the file. Its controls are laid out in Form8.ui.
class Form8 : public QWidget {
    Q_OBJECT
public:
    explicit Form8(Session& session, QWidget* parent = nullptr);
    ~Form8() override;

    // Shows the report file of a run (its folder held while shown): its
    // first page at once, the other pages indexed after, in the background.
    void showReport(const QString& file, const QString& runFolder, const ReportLayout& layout);
    // A page not indexed yet is shown once the index is done.
    void showPage(int index);
    int currentPage() const { return m_page; }
    // The pages indexed so far; all of them once indexed().
    int pageCount() const { return m_pages ? m_pages->pageCount() : 0; }
    bool indexed() const { return m_pages && m_pages->indexed(); }

    // Called on the indexing thread before each block of rows it reads;
    // tests hold the index back with it.
    static void setIndexPace(std::function<void()> pace);

private:
    void indexInBackground();
    // Runs then now when every page is indexed, or once they are, the
    // window waiting meanwhile (paging and printing disabled, Close not).
    void whenIndexed(std::function<void()> then);
    void showPaging();
    void printReport();
    void resizeEvent(QResizeEvent* event) override;

    Session& m_session;
    std::unique_ptr<Ui::Form8> m_ui;
    std::optional<ReportPages> m_pages;
    int m_page = 0;
    std::function<void()> m_afterIndex;
    QString m_file;
    QString m_runFolder;
};

} // namespace Reports
