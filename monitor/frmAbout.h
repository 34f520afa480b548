#pragma once

#include <QWidget>

// The about box: the program's name and version, a legal notice, and a
// button that starts the system information tool.
class frmAbout : public QWidget {
    Q_OBJECT

public:
    frmAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
