#pragma once

#include <QWidget>

class Form16 : public QWidget {
    Q_OBJECT
public:
    explicit Form16(QWidget* parent = nullptr);
};
