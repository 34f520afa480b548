#pragma once

#include "shared/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of tblsite: a collected site. Every column is text but ID; a NULL
// column reads as a null text and a null text is written as NULL.
struct SiteRow {
    int ID = 0; // the site's number, 1 to 999
    QString Name;
    QString Email;
    QString Addy1;
    QString Addy2;
    QString Addy3;
    QString Addy4;
    QString Postcode;
    QString Area;
    QString VM;
    QString SwitchIP;      // the PBX's address, or the external database server's
    QString SwitchPort;    // the PBX's TCP port
    QString SwitchMapping; // the model name or the custom layout's Mapping_Name
    QString SystemCode;    // "1" to "4", or "C" for a custom layout
    QString PTDatabase;    // 3PTDatabase: an ExternalCdrSystems code
    QString PTUser;        // 3PTUser
    QString PTPass;        // 3PTPass (never logged or shown)
    QString PTName;        // 3PTName

    bool operator==(const SiteRow&) const = default;
};

// The sites table on a named open connection: every row read in ID order,
// one row written at a time with its values bound.
//
//   SiteTable sites(connection);
//   const auto rows = sites.readAll();
//   if (!rows) report(sites.lastError());
class SiteTable {
public:
    explicit SiteTable(const QString& connectionName);

    // The site number that raw rows and call records carry: the ID with
    // zeros in front, three digits ("007" for 7); a longer ID stays longer.
    static QString siteNumber(int id);

    // Every column name, in the table's order ("ID" first, "3PTName" last).
    static QStringList columns();

    // Sets the row's external call-record database as the setup writes it for
    // a new site: none ("0"), with the login "root", the password of the
    // setting Default3PTPass and the name "default".
    static void setSetupExternalDatabase(SiteRow& row);

    // Every row, in ID order; nothing when the table cannot be read.
    std::optional<QList<SiteRow>> readAll();

    // The row with that ID; nothing when there is none (lastError() empty)
    // or the table cannot be read (lastError() says why).
    std::optional<SiteRow> read(int id);

    // Every stored ID, in order; nothing when the table cannot be read.
    std::optional<QList<int>> ids();

    // Adds the row; changes every column of the row with its ID; removes the
    // row with that ID. An update or removal of no row is not a failure.
    bool insert(const SiteRow& row);
    bool update(const SiteRow& row);
    bool remove(int id);

    QString lastError() const { return m_error; }
    // The driver's own number of the last failure; empty when it gave none.
    QString lastErrorCode() const { return m_errorCode; }

private:
    // The connection's dialect; nothing, with the error set, when it has none.
    std::optional<SqlDialect> openDialect();
    bool run(const QString& sql, const QVariantList& values);
    std::optional<QList<SiteRow>> select(const QString& sql, const QVariantList& values);

    QString m_connection;
    QString m_error;
    QString m_errorCode;
};
