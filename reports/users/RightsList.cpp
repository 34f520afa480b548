#include "reports/users/RightsList.h"

#include "shared/CipherKey.h"

#include <QListWidget>

namespace Reports {

const QStringList& RightsList::captions()
{
    static const QStringList list = {
        QStringLiteral("Main Menu > Preset Reports"),   QStringLiteral("Main Menu > Custom Reports"),
        QStringLiteral("Main Menu > Archive"),          QStringLiteral("Main Menu > Export"),
        QStringLiteral("Main Menu > Backup/Restore"),   QStringLiteral("Main Menu > Options"),
        QStringLiteral("Report View > Print Report"),   QStringLiteral("Backup > Backup"),
        QStringLiteral("Backup > Call Data"),           QStringLiteral("Backup > RAW Data"),
        QStringLiteral("Backup > System Options"),      QStringLiteral("Restore > Restore"),
        QStringLiteral("Restore > Call Data"),          QStringLiteral("Restore > RAW Data"),
        QStringLiteral("Restore > System Options"),     QStringLiteral("Options > Site Data"),
        QStringLiteral("Options > Users"),              QStringLiteral("Options > Add User"),
        QStringLiteral("Options > Edit User"),          QStringLiteral("Options > Delete User"),
        QStringLiteral("Options > Extensions"),         QStringLiteral("Options > Get From Data"),
        QStringLiteral("Options > Add Extension"),      QStringLiteral("Options > Edit Extension"),
        QStringLiteral("Options > Delete Extension"),   QStringLiteral("Options > Save and Exit"),
        QStringLiteral("Options > Scheduled Reports"),  QStringLiteral("Options > Call Cost Mappings"),
        QStringLiteral("Options > Call Costings"),      QStringLiteral("Options > Custom Mappings"),
        QStringLiteral("Options > Folders"),            QStringLiteral("Options > Groups"),
        QStringLiteral("Options > Address Book"),       QStringLiteral("Options > Compute Costs"),
        QStringLiteral("Options > System Settings"),    QStringLiteral("Options > Report Design"),
        QStringLiteral("Preset Reports > Destination"), QStringLiteral("Custom Reports > Add New"),
        QStringLiteral("Custom Reports > Delete"),      QStringLiteral("Custom Reports > Save"),
        QStringLiteral("Custom Reports > Destination"), QStringLiteral("Special > Permissions"),
    };
    return list;
}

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
