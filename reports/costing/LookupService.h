#pragma once

#include "reports/costing/Billing.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace Reports {

// The lookup tables that costing and the reports read, loaded once per run
// into memory and answered from there: no query per call or per row.
//
// Loaded from the tables a caller names, on a connection the caller owns
// (the worker's own connection, or the shared one); afterwards the service is
// read-only and may be shared by a worker thread and a window at the same
// time (every member function is const and safe to call from any thread).
//
//   QString error;
//   auto lookups = LookupService::load(connection, {LookupTable::Costs}, &error);
//   if (!lookups) report(error);
//   const qint64 pence = lookups->ComputeCallCost(duration, destNum, BillingUnit::PerMinute);
//   const QString text = LookupService::FormatPence(pence);   // "1,234.56"
//
// Two kinds of answers:
//  - Prefix answers (Costs, AreaProviders, CommProviders, IntCodes): the row
//    whose code is the longest one that begins the number. "%" and "_" are
//    ordinary characters. Codes and numbers compare ignoring case; a code's
//    trailing blanks are not part of it; an empty code never matches. Of two
//    rows with the same code the first one read wins. The Costs row whose
//    Number is "Default" is the standard rate and never a prefix.
//  - Exact answers (Extensions, AddressBook, AreaProviders and CommProviders
//    by Code, CostCount by DataID): the first row read whose key equals the
//    asked key, ignoring case and trailing blanks on both sides (the same on
//    every server).
// A prefix answer takes one hash look-up per code length tried, and no
// allocation for a key of digits.
//
// Money is held in 64-bit integers, never binary floating point: rates in
// ten-thousandths of a penny (up to four decimal places), costs in pence.

enum class LookupTable {
    Costs,         // tblcosts: Number -> Cost (prefix), with the "Default" row
    AreaProviders, // tblareaproviders: Code -> Provider (prefix and exact)
    CommProviders, // tblcommproviders: Code -> Provider (prefix and exact)
    IntCodes,      // tblintcodes: Code -> Country (prefix)
    Extensions,    // tblextensions: ExtensionNo -> Name (exact)
    AddressBook,   // tbladdressbook: Number -> Name (exact)
    CostCount,     // tblcostcount: DataID -> Cost (exact, the lowest ID first)
};

// A rate in pence per billing unit, as ten-thousandths of a penny.
struct Rate {
    static constexpr qint64 Scale = 10000;
    qint64 scaled = 0;

    // A rate text: optional blanks around an unsigned decimal with digits
    // before or after one "." ("1.5", "12", ".25", "2."). Digits past the
    // fourth decimal place round half to even. Nothing for any other text
    // ("abc", "", "-1", "1,50") or a rate above 10^12 pence.
    static std::optional<Rate> parse(QStringView text);
    // The rate a Cost text stands for when costing: its value, or 0 when it
    // does not read as a rate.
    static Rate orZero(QStringView text) { return parse(text).value_or(Rate{}); }

    bool operator==(const Rate&) const = default;
};

// One row a lookup table answers with: its key (code, number, DataID) as
// stored and the value of the row (Provider, Country, Name, Cost).
struct LookupRow {
    QString key;
    QString value;
    bool operator==(const LookupRow&) const = default;
};

// The rows of each table, in the order read (what load() reads; tests and
// callers that already hold the rows build the service from them).
using LookupRows = QHash<LookupTable, QList<LookupRow>>;

class LookupService {
public:
    // Reads the named tables on the open connection of that name, one query
    // each, and builds the service. Nothing, with a clear text in *error,
    // when a table cannot be read.
    static std::shared_ptr<const LookupService> load(const QString& connectionName,
                                                     const QList<LookupTable>& tables,
                                                     QString* error = nullptr);
    // The service over rows already read.
    static std::shared_ptr<const LookupService> fromRows(const LookupRows& rows);

    // The table name and the two columns a table is read from.
    struct Source {
        QString table;
        QString keyColumn;
        QString valueColumn;
    };
    static Source sourceOf(LookupTable table);

    bool hasTable(LookupTable table) const;

    // --- Prefix answers ---------------------------------------------------

    // The row of a prefix table whose code is the longest one beginning
    // number, with at least minimumCodeLength characters (area codes of the
    // reports' provider mode 1 need two). Nothing when no code begins it.
    std::optional<LookupRow> longestPrefix(LookupTable table, QStringView number,
                                           int minimumCodeLength = 1) const;
    // The same row as the service holds it, without a copy (valid while the
    // service is); null for none.
    const LookupRow* longestPrefixRow(LookupTable table, QStringView number, int minimumCodeLength = 1) const;

    // --- Exact answers ----------------------------------------------------

    // The value of the first row whose key equals key (ignoring case and
    // trailing blanks). Nothing when no row has that key.
    std::optional<QString> exact(LookupTable table, QStringView key) const;
    // The row of that value as the service holds it (valid while the
    // service is); null for none.
    const LookupRow* exactRow(LookupTable table, QStringView key) const;

    // The same by name: an extension's Name, an address-book Name, a
    // provider's name by its Code (also the site's own area name: the
    // Provider whose Code equals the site's Area), a call's stored Cost by
    // its tblphonedata ID.
    std::optional<QString> extensionName(QStringView extension) const { return exact(LookupTable::Extensions, extension); }
    std::optional<QString> addressBookName(QStringView number) const { return exact(LookupTable::AddressBook, number); }
    std::optional<QString> providerByCode(LookupTable providers, QStringView code) const { return exact(providers, code); }
    std::optional<QString> SiteAreaName(LookupTable providers, QStringView area) const { return exact(providers, area); }
    std::optional<QString> storedCost(QStringView dataId) const { return exact(LookupTable::CostCount, dataId); }

    // --- Costs ------------------------------------------------------------

    // The "Default" row's rate (the first such row), 0 when there is none or
    // its Cost does not read as a rate.
    Rate defaultRate() const { return m_defaultRate; }
    bool hasDefaultRow() const { return m_hasDefault; }

    // The rate that prices destNum: the selected row's rate (0 when its Cost
    // does not read as a rate); the standard rate when no row is selected or
    // the selected row's Cost is empty.
    Rate rateFor(QStringView destNum) const;

    // A call's cost in whole pence: billing units of duration x the rate for
    // destNum, rounded half to even. A duration that is not "hh:mm:ss" costs 0.
    qint64 ComputeCallCost(QStringView duration, QStringView destNum, BillingUnit unit) const;

    // Billing units of a duration "hh:mm:ss" (two digits each; trailing blanks
    // ignored): per minute hh x 60 + mm, plus 1 when ss is not "00"; per
    // second hh x 3600 + mm x 60 + ss. Nothing for any other text.
    static std::optional<qint64> billingUnits(QStringView duration, BillingUnit unit);

    // units x rate in whole pence, rounded half to even, exact for any
    // units and rate that fit their types (clipped at the 64-bit limit).
    static qint64 pence(qint64 units, Rate rate);

    // Pence as pounds with two decimals, thousands grouped by ",":
    // 0 -> "0.00", 4 -> "0.04", 123 -> "1.23", 1234567 -> "12,345.67".
    static QString FormatPence(qint64 pence);

    LookupService(const LookupService&) = delete;
    LookupService& operator=(const LookupService&) = delete;

private:
    LookupService() = default;

    // A normalised key as the index holds and finds it. A prefix answer
    // hashes the number once for each code length it tries, and QtCore's
    // string hash, made for any text, costs more than all the rest of a
    // look-up; a key (mostly a few digits) is hashed here instead, inline:
    // FNV-1a over its characters, the seed mixed in and the result's bits
    // spread so that the table's low bits depend on every character.
    struct KeyView {
        QStringView text;
        friend bool operator==(KeyView a, KeyView b)
        {
            return a.text.size() == b.text.size()
                && std::equal(a.text.begin(), a.text.end(), b.text.begin());
        }
        friend size_t qHash(KeyView key, size_t seed) noexcept
        {
            quint64 h = 14695981039346656037ULL ^ seed;
            for (const QChar c : key.text)
                h = (h ^ c.unicode()) * 1099511628211ULL;
            h ^= h >> 29;
            h *= 0xbf58476d1ce4e5b9ULL;
            return size_t(h ^ (h >> 32));
        }
    };

    // One table, indexed for both kinds of answers.
    struct Index {
        QList<LookupRow> rows; // as read
        QList<QString> keys;   // each row's normalised key (lookupKey)
        // Normalised key -> the first row holding it; the views point into keys.
        QHash<KeyView, qsizetype> firstRow;
        qsizetype longestKey = 0;
        quint64 keyLengths = 0; // bit n: a key of n characters (n < 64) is present
    };

    void addTable(LookupTable table, const QList<LookupRow>& rows);
    const Index* index(LookupTable table) const;
    static std::optional<qsizetype> firstRowOf(const Index& index, QStringView key);
    // The row of the longest code beginning number.
    static std::optional<qsizetype> prefixRow(const Index& index, QStringView number, int minimumCodeLength);

    std::unordered_map<LookupTable, Index> m_tables;
    QList<std::optional<Rate>> m_rowRates; // per tblcosts row
    Rate m_defaultRate;
    bool m_hasDefault = false;
};

// Normalised form of a key: case folded, trailing blanks (spaces, tabs)
// removed. Exposed for the tests of the lookups.
QString lookupKey(QStringView text);

} // namespace Reports
