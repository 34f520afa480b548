#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Form3;
}

namespace Reports {

struct Session;

// The cover and backing page settings: ten registry values that every
// preset report run reads.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Session& session, QWidget* parent = nullptr);
    ~Form3() override;

private:
    void load();
    void saveAndExit();

    Session& m_session;
    std::unique_ptr<Ui::Form3> m_ui;
};

} // namespace Reports
