/*
 * Gives the call field names shared by the tables and files: the tblphonedata columns, the
 * fixed-layout fields, and the start and finish column names of each layout field.
 */
#include "shared/CallFieldNames.h"

const QStringList& callColumns()
{
    // Built once on first use as a function-local static, so the returned reference stays valid
    // for the program's life.
    static const QStringList columns{
        QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Duration"),
        QStringLiteral("Extension"), QStringLiteral("NumRings"), QStringLiteral("OrigNum"),
        QStringLiteral("DestNum"), QStringLiteral("Internal"), QStringLiteral("Error"),
        QStringLiteral("Supervision"), QStringLiteral("Speedcall"), QStringLiteral("Forward"),
        QStringLiteral("Trunk"), QStringLiteral("Account"), QStringLiteral("Site")};
    return columns;
}

const QStringList& layoutFields()
{
    // Unlike callColumns, this list has "Dialled" and no "Site", in cut order.
    static const QStringList fields{
        QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Duration"),
        QStringLiteral("Extension"), QStringLiteral("NumRings"), QStringLiteral("OrigNum"),
        QStringLiteral("DestNum"), QStringLiteral("Dialled"), QStringLiteral("Internal"),
        QStringLiteral("Error"), QStringLiteral("Supervision"), QStringLiteral("Speedcall"),
        QStringLiteral("Forward"), QStringLiteral("Trunk"), QStringLiteral("Account")};
    return fields;
}

QString layoutStartColumn(const QString& field)
{
    // "Date" gives "DateST", and layoutFinishColumn gives "DateFN"; the field name is not checked
    // against layoutFields.
    return field + QLatin1String("ST");
}

QString layoutFinishColumn(const QString& field)
{
    return field + QLatin1String("FN");
}
