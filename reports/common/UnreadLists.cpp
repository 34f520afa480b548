/*
 * Collects the lists a window failed to read and their reasons, each only once, and turns them
 * into the text of one message box. The text holds the lists joined as prose, a note that stored
 * data is kept, then each reason on its own line.
 */
#include "reports/common/UnreadLists.h"

#include "platform/MessageBox.h"
#include "reports/common/ProgramValues.h"

namespace Reports {

void UnreadLists::add(const QString& what, const QString& why)
{
    if (!m_what.contains(what))
        m_what.append(what);
    // One failed connection is the reason for every list it was to read.
    if (!why.isEmpty() && !m_why.contains(why))
        m_why.append(why);
}

QString UnreadLists::message() const
{
    // The last name stands alone, and any before it are comma-joined in front of " and ":
    // {"A","B","C"} gives "A, B and C". With no lists, value() yields an empty name, but say()
    // never shows that case.
    QString lists = m_what.value(m_what.size() - 1);
    if (m_what.size() > 1)
        lists = m_what.mid(0, m_what.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + lists;
    QStringList lines{QStringLiteral("Could not be read from the database: %1.").arg(lists),
                      QStringLiteral("What is stored is kept, and is not saved over. Open the window again to read "
                                     "it once the database answers.")};
    if (!m_why.isEmpty()) {
        // A blank line separates the reasons from the two fixed sentences.
        lines.append(QString());
        lines.append(m_why);
    }
    return lines.join(QLatin1Char('\n'));
}

void UnreadLists::say() const
{
    if (!isEmpty())
        MessageBox::show(message(), ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace Reports
