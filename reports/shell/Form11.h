#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
struct Session;

// Asks for the database server address when none is set.
class Form11 : public QWidget {
    Q_OBJECT
public:
    static inline const QString AddressNotSaved = QStringLiteral(
        "The database server address could not be saved in the settings. It is used until the "
        "program ends.");

    explicit Form11(Session& session, QWidget* parent = nullptr);

private:
    void test();
    void save();

    Session& m_session;
    QLineEdit* m_text1;
    QLabel* m_label3;
    QPushButton* m_command4;
};
