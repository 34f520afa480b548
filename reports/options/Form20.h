#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form20;
}

namespace Reports {

struct Session;

// The access-log window: lists tbllogging, appends it to AccessLog.txt and
// clears it. Only the Administrator may open it; closing it brings back the
// options window. Its controls are laid out in Form20.ui.
class Form20 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotAdministrator =
        QStringLiteral("Only the Administrator can open the access log.");

    explicit Form20(Session& session, QWidget* parent = nullptr);
    ~Form20() override;

    // What the options window's "Access Logging" button does: for the
    // Administrator hides the options window and shows this one; for anyone
    // else says so and opens nothing (nullptr).
    static Form20* open(Session& session);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listRows();
    void exportLog();
    void clearLog();
    // Runs the handler's database work and shows a failure; true when done.
    bool run(const std::function<bool(QString*)>& work);

    Session& m_session;
    bool m_permitted;
    std::unique_ptr<Ui::Form20> m_ui;
};

} // namespace Reports
