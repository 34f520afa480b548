/*
 * Converts between a checkable QListWidget of the rights and their string form, one character per
 * position, and passes that string to and from its enciphered stored form. FillRightsList has to
 * run before ApplyRightsString, because the latter only ticks and never unticks.
 */
#include "reports/users/RightsList.h"

#include "shared/CipherKey.h"

#include <QListWidget>

namespace Reports {

void FillRightsList(QListWidget* list)
{
    list->clear();
    for (const QString& caption : RightsList::captions()) {
        auto* item = new QListWidgetItem(caption, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void ApplyRightsString(QListWidget* list, const QString& rights)
{
    // Stops at the shortest of the string, RightsList::Count and the list. For example, a
    // 10-character string over a full list looks only at the first 10 items, and characters beyond
    // Count are ignored.
    const int positions = std::min<int>(rights.size(), std::min(RightsList::Count, list->count()));
    for (int n = 1; n <= positions; ++n) {
        if (rights.at(n - 1) == QLatin1Char('1'))
            list->item(n - 1)->setCheckState(Qt::Checked);
    }
}

QString ReadRightsString(const QListWidget* list)
{
    QString rights;
    rights.reserve(RightsList::Count);
    for (int n = 1; n <= RightsList::Count; ++n) {
        // Positions beyond the list's count read as 0, so the result always has RightsList::Count
        // characters.
        const QListWidgetItem* item = n <= list->count() ? list->item(n - 1) : nullptr;
        rights += item && item->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    }
    return rights;
}

std::optional<QString> EncodeRights(const QString& rights)
{
    return encipherForStorage(rights);
}

std::optional<QString> DecodeRights(const QString& stored)
{
    return decipherFromStorage(stored);
}

} // namespace Reports
