#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace Ui {
class exitme;
}

namespace Monitor {

// The exit dialog: "&Yes" ends the monitor, "&No" keeps it; its box takes
// the monitor off the logon start list or puts it back at once. Its
// controls are laid out in exitme.ui.
class exitme : public QWidget {
    Q_OBJECT

public:
    exitme();
    ~exitme() override;

    // The hidden pictures that the icon's menu shows beside its items:
    // Image1 beside About, Image2 beside Exit.
    QPixmap aboutPicture() const;
    QPixmap exitPicture() const;

    // "&Yes": unloads the monitor's windows in turn, the icon's first; with
    // no window left the program ends.
    void yes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onCheckClicked(bool ticked);

    std::unique_ptr<Ui::exitme> m_ui;
};

} // namespace Monitor
