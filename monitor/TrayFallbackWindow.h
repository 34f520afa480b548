#pragma once

#include <QWidget>

class QLabel;
class frmTaskSample;

// Where the desktop has no notification area: a small window that shows
// what the icon would (its picture and tool tip, the last balloon's title
// and text) and offers what the icon offers (the sidebar, About, Exit).
// Closing it asks the exit dialog, as Exit does.
class TrayFallbackWindow : public QWidget {
    Q_OBJECT

public:
    explicit TrayFallbackWindow(frmTaskSample* icon);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void update();

    frmTaskSample* m_icon;
    QLabel* m_picture;
    QLabel* m_toolTip;
    QLabel* m_title;
    QLabel* m_text;
};
