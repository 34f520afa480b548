#pragma once

#include <QWidget>

class Form15 : public QWidget {
    Q_OBJECT
public:
    explicit Form15(QWidget* parent = nullptr);
};
