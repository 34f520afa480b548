#pragma once

#include <QWidget>

class QLabel;

// The About window: the version, the end-user agreement, the customer logo
// and links to the maker's pages. Close returns to the main window in use.
class Form13 : public QWidget {
    Q_OBJECT
public:
    explicit Form13(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addLinks();
};
