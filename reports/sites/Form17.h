/*
 * A plain QWidget window whose constructor alone sets it up.
 */
#pragma once

#include <QWidget>

class Form17 : public QWidget {
    Q_OBJECT
public:
    explicit Form17(QWidget* parent = nullptr);
};
