#pragma once

#include "reports/common/DatabaseJob.h"
#include "reports/options/AccessLogService.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class Form20;
}

namespace Reports {

struct Session;

// The access-log window: lists tbllogging, appends it to AccessLog.txt and
// clears it. Only the Administrator may open it; closing it brings back the
// options window. Its controls are laid out in Form20.ui. Each of the three
// runs as a Job on a connection of its own, so the window keeps painting
// while the log is read; the list fills as the rows come. Nothing here waits:
// the work ends through the job's signals.
class Form20 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotAdministrator =
        QStringLiteral("Only the Administrator can open the access log.");

    explicit Form20(Session& session, QWidget* parent = nullptr);
    ~Form20() override;

    // What the options window's "Access Logging" button does: for the
    // Administrator hides the options window and shows this one, its list
    // being read (the window's job ends once it is filled); for anyone else
    // says so and opens nothing (nullptr).
    static Form20* open(Session& session);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listRows();
    void addRows(const QList<AccessLogRow>& rows);
    void exportLog();
    void clearLog();
    // Starts the work as a job of the window that shows its failure when it
    // ends.
    void start(DatabaseWork work);

    Session& m_session;
    bool m_permitted;
    std::unique_ptr<Ui::Form20> m_ui;
};

} // namespace Reports
