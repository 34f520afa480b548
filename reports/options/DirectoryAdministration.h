#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Form2;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct Session;

// The "Extensions", "Groups" and "Address Book" tabs of the options window,
// wired to the window's controls (found by their names) for the session's
// user. Made once by the window, which owns it.
//
//   m_directory = new DirectoryAdministration(this, session);   // in the constructor
//   m_directory->fill(&error);                                   // in the load, connection open
class DirectoryAdministration : public QObject {
    Q_OBJECT
public:
    DirectoryAdministration(Form2* window, const Session& session);

    // Fills the group list from the open shared connection.
    bool fill(QString* error);

    // What Import CSV asks the open-file dialog; an empty name is a cancel.
    // Tests put a chooser of their own here.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

private:
    // Extensions
    void getFromData();
    void addExtension();
    void editExtension();
    void deleteExtension();
    void saveExtension();
    void cancelExtension();
    void doubleClickExtension();
    void openExtensionEditor(const QTreeWidgetItem* item);

    // Groups
    void showMembers(int groupId);
    void showGroups(int selectId);
    void addGroup();
    void addMember();
    void saveGroupEditor();
    void cancelGroupEditor();
    void deleteGroup();
    void deleteMember();
    int selectedGroup() const;

    // Address book
    void addNumber();
    void editNumber();
    void saveNumber();
    void cancelNumberEditor();
    void deleteNumber();
    void importNumbers();
    void numberSelectionChanged();

    bool granted(std::initializer_list<int> positions) const;
    void showFailure(const QString& title, const QString& error) const;

    Form2* m_window;
    const Session& m_session;
    bool m_addingExtension = false;
    FileChooser m_chooseFile;

    QTreeWidget* m_listView1;
    QFrame* m_frame3;
    QLabel* m_label7;
    QFrame* m_frame4;
    QLabel* m_label5;
    QLineEdit* m_text8;
    QLineEdit* m_text9;

    QTreeWidget* m_listView3;
    QTreeWidget* m_listView4;
    QFrame* m_frame9;
    QLabel* m_label19;
    QLabel* m_label20;
    QLineEdit* m_text15;

    QTreeWidget* m_listView5;
    QFrame* m_frame14;
    QLabel* m_label22;
    QLineEdit* m_text17;
    QLineEdit* m_text18;
    QPushButton* m_command27;
    QPushButton* m_command28;
};
