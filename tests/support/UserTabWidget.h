#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

// A stand-in for the options window's "User Accounts" tab: the account list,
// the group list, the user frame, the group frame and the (empty) permission
// editor frame with their controls under their names, in their design
// states (frames hidden; Edit, Delete and Access disabled; Access hidden).
class UserTabWidget : public QWidget {
public:
    UserTabWidget()
    {
        setObjectName(QStringLiteral("Form2"));
        setWindowTitle(QStringLiteral("Orvane Reports Tool - Options"));
        resize(760, 540);

        auto* frame5 = frame("Frame5", "User Accounts", {8, 8, 364, 524});
        auto* listView2 = list(frame5, "ListView2", {QStringLiteral("Username"), QStringLiteral("Email")},
                               "Click to select a user account");
        auto* accounts = new QGridLayout(frame5);
        accounts->addWidget(listView2, 0, 0, 1, 4);
        accounts->addWidget(button(frame5, "Command9", "Add", "Click to add an account"), 1, 0);
        accounts->addWidget(button(frame5, "Command10", "Edit", "Click to edit selected account", false), 1, 1);
        accounts->addWidget(button(frame5, "Command11", "Delete", "Click to delete selected account", false), 1, 2);
        auto* command14 = button(frame5, "Command14", "Access", "Click to set account access rights", false);
        accounts->addWidget(command14, 1, 3);
        command14->hide();

        auto* frame16 = frame("Frame16", "User Groups", {380, 8, 372, 524});
        auto* listView6 = list(frame16, "ListView6", {QString()}, "Select a group");
        auto* groups = new QGridLayout(frame16);
        groups->addWidget(listView6, 0, 0, 1, 3);
        groups->addWidget(button(frame16, "Command32", "Add", "Add a user group"), 1, 0);
        groups->addWidget(button(frame16, "Command33", "Edit", "Edit selected user group", false), 1, 1);
        groups->addWidget(button(frame16, "Command34", "Delete", "Delete selected user group", false), 1, 2);

        auto* frame6 = frame("Frame6", "%TASK% User", frame5->geometry());
        auto* user = new QGridLayout(frame6);
        const char* boxes[][4] = {{"Label10", "Username:", "Text10", "Enter username"},
                                  {"Label11", "Password:", "Text11", "Enter password"},
                                  {"Label12", "Email:", "Text12", "Enter email address"}};
        for (int row = 0; row < 3; ++row) {
            user->addWidget(label(frame6, boxes[row][0], boxes[row][1]), row, 0);
            auto* box = new QLineEdit(frame6);
            box->setObjectName(QLatin1String(boxes[row][2]));
            box->setToolTip(QLatin1String(boxes[row][3]));
            user->addWidget(box, row, 1);
        }
        findChild<QLineEdit*>(QStringLiteral("Text11"))->setEchoMode(QLineEdit::Password);
        user->addWidget(label(frame6, "Label27", "Group or Individual Permissions:"), 3, 0, 1, 2);
        auto* combo1 = new QComboBox(frame6);
        combo1->setObjectName(QStringLiteral("Combo1"));
        user->addWidget(combo1, 4, 0, 1, 2);
        user->addWidget(rightsList(frame6, "List3"), 5, 0, 1, 2);
        user->addWidget(button(frame6, "Command12", "Save", "Click to save changes"), 6, 0);
        user->addWidget(button(frame6, "Command13", "Cancel", "Click to cancel changes"), 6, 1);
        frame6->hide();

        auto* frame17 = frame("Frame17", "%GROUP%", frame16->geometry());
        auto* group = new QGridLayout(frame17);
        group->addWidget(label(frame17, "Label25", "Group Name:"), 0, 0);
        auto* text19 = new QLineEdit(frame17);
        text19->setObjectName(QStringLiteral("Text19"));
        text19->setToolTip(QStringLiteral("Enter a group name"));
        group->addWidget(text19, 0, 1);
        group->addWidget(label(frame17, "Label26", "Group Access:"), 1, 0, 1, 2);
        group->addWidget(rightsList(frame17, "List2"), 2, 0, 1, 2);
        group->addWidget(button(frame17, "Command35", "Save", "Save changes to user group"), 3, 0);
        group->addWidget(button(frame17, "Command36", "Cancel", "Cancel user group changes"), 3, 1);
        frame17->hide();

        frame("Frame7", "Set Access Details", {190, 40, 380, 470})->hide();
    }

private:
    QGroupBox* frame(const char* name, const char* caption, QRect at)
    {
        auto* box = new QGroupBox(QLatin1String(caption), this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(at);
        box->setAutoFillBackground(true);
        return box;
    }
    static QTreeWidget* list(QWidget* parent, const char* name, const QStringList& columns, const char* tip)
    {
        auto* view = new QTreeWidget(parent);
        view->setObjectName(QLatin1String(name));
        view->setHeaderLabels(columns);
        view->setRootIsDecorated(false);
        view->setToolTip(QLatin1String(tip));
        return view;
    }
    static QListWidget* rightsList(QWidget* parent, const char* name)
    {
        auto* rights = new QListWidget(parent);
        rights->setObjectName(QLatin1String(name));
        rights->setToolTip(QStringLiteral("Select access rights"));
        return rights;
    }
    static QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* tip,
                               bool enabled = true)
    {
        auto* b = new QPushButton(QLatin1String(caption), parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(tip));
        b->setEnabled(enabled);
        return b;
    }
    static QLabel* label(QWidget* parent, const char* name, const char* caption)
    {
        auto* l = new QLabel(QLatin1String(caption), parent);
        l->setObjectName(QLatin1String(name));
        return l;
    }
};
