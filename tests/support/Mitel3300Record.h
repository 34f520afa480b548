#pragma once

#include <QString>
#include <QStringList>

// A Mitel 3300 call record as the PBX sends it: one line of 90 characters,
// each field at its own columns (counted from 1), blanks between and after
// them. It starts as an answered outgoing call; a test names the fields it
// needs, and an empty value leaves a field blank:
//   Mitel3300Record().digits("01132496000").account("1234").sent()
class Mitel3300Record {
public:
    Mitel3300Record() { date("07/24").start("09:15").duration("00:02:15").calling("2001").answer("003").digits("5551234").called("T012"); }

    Mitel3300Record& date(const QString& monthDay) { return put(2, 6, monthDay); }
    // hh:mm, and "p" after it for p.m. on a 12-hour clock.
    Mitel3300Record& start(const QString& time) { return put(8, 13, time); }
    // hh:mm:ss; the long-call flag in column 1 follows from it.
    Mitel3300Record& duration(const QString& time) { return put(15, 22, time).put(1, 1, longCallFlag(time)); }
    // A station, an attendant or an incoming trunk.
    Mitel3300Record& calling(const QString& party) { return put(24, 27, party); }
    Mitel3300Record& attendant(const QString& flag) { return put(29, 29, flag); }
    // The time to answer, "***" when the call was not answered.
    Mitel3300Record& answer(const QString& time) { return put(30, 32, time); }
    Mitel3300Record& digits(const QString& dialled) { return put(34, 54, dialled); }
    // How the call completed.
    Mitel3300Record& status(const QString& flag) { return put(60, 60, flag); }
    // "S" a speed call, "F" a forwarded one.
    Mitel3300Record& speedForward(const QString& flag) { return put(61, 61, flag); }
    // A station or the outgoing trunk.
    Mitel3300Record& called(const QString& party) { return put(62, 65, party); }
    Mitel3300Record& transfer(const QString& flag) { return put(66, 66, flag); }
    // The third party of a transfer or a conference.
    Mitel3300Record& third(const QString& party) { return put(68, 71, party); }
    Mitel3300Record& account(const QString& code) { return put(73, 84, code); }

    QString text() const { return m_line; }
    // The line with the CR LF the PBX ends each record with.
    QString sent() const { return m_line + QStringLiteral("\r\n"); }

private:
    // A field longer than its columns is cut to them.
    Mitel3300Record& put(int first, int last, const QString& field)
    {
        const int width = last - first + 1;
        m_line.replace(first - 1, width, field.leftJustified(width, QLatin1Char(' '), true));
        return *this;
    }

    // Blank under 5 minutes, "-" under 10, "%" under 30, "+" from 30 on.
    static QString longCallFlag(const QString& duration)
    {
        const QStringList parts = duration.split(QLatin1Char(':'));
        const int minutes = parts.size() == 3 ? parts[0].toInt() * 60 + parts[1].toInt() : 0;
        return QString(QLatin1Char(minutes < 5 ? ' ' : minutes < 10 ? '-'
                                       : minutes < 30               ? '%'
                                                                    : '+'));
    }

    QString m_line = QString(90, QLatin1Char(' '));
};
