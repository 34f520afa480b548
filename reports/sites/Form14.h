#pragma once

#include <QWidget>

class Form14 : public QWidget {
    Q_OBJECT
public:
    explicit Form14(QWidget* parent = nullptr);
};
