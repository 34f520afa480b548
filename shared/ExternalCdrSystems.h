#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The external call-record systems a site's calls may be read from instead
// of a PBX link: a cdr table in the system's own MySQL database. Each is
// defined once here: the code that tblsite's 3PTDatabase holds and the name
// the sites window lists. The line layout the collector builds from its rows
// is a case of the switch over the systems in collector/CdrPoll.cpp, which
// does not compile without one for each system.
enum class ExternalCdrSystem {
    None, // no external table: the site's PBX sends SMDR text
    Asterisk,
    FreePbx,
};

struct ExternalCdrEntry {
    ExternalCdrSystem System;
    QString Code; // 3PTDatabase: "1"
    QString Name; // the sites window's list: "Asterisk"
};

//   if (const auto system = ExternalCdrSystems::byCode(site.PTDatabase))
//       switch (*system) { case ExternalCdrSystem::None: ... }
namespace ExternalCdrSystems {

// Every system in the sites window's order, None first.
const QList<ExternalCdrEntry>& all();

// The system of a stored code or of a listed name (both compared exactly);
// nothing for another text.
std::optional<ExternalCdrSystem> byCode(const QString& code);
std::optional<ExternalCdrSystem> byName(const QString& name);

QString code(ExternalCdrSystem system);
QString name(ExternalCdrSystem system);

// The names in order: the sites window's list.
QStringList names();

// True when a stored code is None's "0". Any other text, a system's code or
// not, takes the site off its PBX link: the collector polls its cdr table,
// which copies nothing for a code of no system.
bool isNone(const QString& code);

} // namespace ExternalCdrSystems
