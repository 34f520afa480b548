#pragma once

#include <QWidget>

class QCheckBox;

// The exit dialog: "&Yes" ends the monitor, "&No" keeps it; its box takes
// the monitor off the logon start list or puts it back at once.
class exitme : public QWidget {
    Q_OBJECT

public:
    exitme();

    // "&Yes": unloads the monitor's windows in turn, the icon's first; with
    // no window left the program ends.
    void yes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onCheckClicked(bool ticked);

    QCheckBox* m_check;
};
