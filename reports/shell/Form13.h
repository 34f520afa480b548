#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Form13;
}

namespace Reports {

// The About window: the version, the end-user agreement, the customer logo
// and links to the maker's pages. Close returns to the main window in use.
// Its controls are laid out in Form13.ui.
class Form13 : public QWidget {
    Q_OBJECT
public:
    explicit Form13(QWidget* parent = nullptr);
    ~Form13() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpLinks();

    std::unique_ptr<Ui::Form13> m_ui;
};

} // namespace Reports
