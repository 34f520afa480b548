#pragma once

#include <QWidget>

struct Session;

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Session& session, QWidget* parent = nullptr);
};
