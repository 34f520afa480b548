#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Form11;
}

namespace Reports {

struct Session;

// Asks for the database server address when none is set. Its controls are
// laid out in Form11.ui.
class Form11 : public QWidget {
    Q_OBJECT
public:
    static inline const QString AddressNotSaved = QStringLiteral(
        "The database server address could not be saved in the settings. It is used until the "
        "program ends.");

    explicit Form11(Session& session, QWidget* parent = nullptr);
    ~Form11() override;

private:
    void test();
    void save();

    std::unique_ptr<Ui::Form11> m_ui;
    Session& m_session;
};

} // namespace Reports
