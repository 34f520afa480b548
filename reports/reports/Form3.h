#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;
struct Session;

// The cover and backing page settings: ten registry values that every
// preset report run reads.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Session& session, QWidget* parent = nullptr);

private:
    void load();
    void saveAndExit();

    Session& m_session;
    QCheckBox* m_checks[8] = {};   // Check1 .. Check8
    QRadioButton* m_defaultTitle = nullptr;   // Option1
    QRadioButton* m_customTitle = nullptr;    // Option2
    QLineEdit* m_title = nullptr;             // Text1
};
