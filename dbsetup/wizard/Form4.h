#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

class QRadioButton;

namespace Ui {
class Form4;
}

namespace DbSetup {

// The server page: MySQL, SQL Server or PostgreSQL, each an option without
// text beside its logo; a click on the logo selects its option. Next is
// enabled once any server is chosen. Its controls are laid out in Form4.ui.
class Form4 : public WizardPage {
    Q_OBJECT
public:
    explicit Form4(QWidget* parent = nullptr);
    ~Form4() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QRadioButton* option);
    void next();

    std::unique_ptr<Ui::Form4> m_ui;
    QList<QRadioButton*> m_options; // Option1 MySQL, Option2 SQL Server, Option3 PostgreSQL
    QList<QWidget*> m_logos;        // Image3 .. Image5
};

} // namespace DbSetup
