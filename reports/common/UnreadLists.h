#pragma once

#include <QString>
#include <QStringList>

namespace Reports {

// What a window could not read from the database as it opened: each list by
// the name the user knows it by, and why. The window says it in one box, and
// never saves such a list over the stored one.
class UnreadLists {
public:
    void add(const QString& what, const QString& why);
    bool isEmpty() const { return m_what.isEmpty(); }
    bool contains(const QString& what) const { return m_what.contains(what); }

    // The lists, then each reason once.
    QString message() const;
    // The one box of message(), when anything could not be read.
    void say() const;

private:
    QStringList m_what;
    QStringList m_why;
};

} // namespace Reports
