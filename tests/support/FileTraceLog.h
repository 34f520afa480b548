#pragma once

#include <QFile>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The log a program's file steps are recorded in by the preloaded library
// ORVANE_FILE_TRACE (tests/preload/FileTrace.cpp), and the statements it
// sends by a CuttingRelay (recordStatements): one sequence, each line
// written by the step's cause before its effect can follow. The log is kept
// at a path of its own, outside the folders the program's steps are
// recorded in.
class FileTraceLog {
public:
    // Records the steps on paths that hold match; writes too when asked.
    FileTraceLog(const QString& path, const QString& match, bool writes = false)
        : m_path(path), m_match(match), m_writes(writes)
    {
        QFile::remove(m_path);
    }

    QString path() const { return m_path; }

    // An environment that preloads the library into a program and has it record here.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_FILE_TRACE));
        environment.insert(QStringLiteral("ORVANE_TRACE_LOG"), m_path);
        environment.insert(QStringLiteral("ORVANE_TRACE_MATCH"), m_match);
        if (m_writes)
            environment.insert(QStringLiteral("ORVANE_TRACE_WRITES"), QStringLiteral("1"));
        return environment;
    }

    QStringList lines() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Whether a line is the step: the same text, or, for a step that ends in
    // "*", a line beginning with the text before it.
    static bool isStep(const QString& line, const QString& step)
    {
        return step.endsWith(QLatin1Char('*')) ? line.startsWith(step.chopped(1)) : line == step;
    }

    // Whether the log holds the steps (see isStep) in order, each the
    // first such line after the one before it, and none of them after the
    // first line of the last step that follows the first step: so {a
    // removal, a folder sync, a DELETE} holds when the folder is synced
    // between the removal and the first DELETE after it.
    ::testing::AssertionResult inOrder(const QStringList& steps) const
    {
        const QStringList all = lines();
        const auto next = [&all](const QString& step, qsizetype from) {
            for (qsizetype i = from; i < all.size(); ++i) {
                if (isStep(all[i], step))
                    return i;
            }
            return qsizetype(-1);
        };
        const qsizetype first = next(steps.first(), 0);
        const qsizetype last = first < 0 ? -1 : next(steps.last(), first + 1);
        qsizetype at = first;
        for (qsizetype s = 1; at >= 0 && s + 1 < steps.size(); ++s)
            at = next(steps[s], at + 1);
        if (first >= 0 && last >= 0 && at >= 0 && at < last)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "these steps, in this order:\n  " << steps.join("\n  ").toStdString()
                                             << "\nare not in the log:\n  " << all.join("\n  ").toStdString();
    }

    // The lines after the first step from (from empty: from the first line)
    // up to the first step to after it (to empty: up to the end).
    QStringList between(const QString& from, const QString& to) const
    {
        const QStringList all = lines();
        QStringList part;
        bool in = from.isEmpty();
        for (const QString& line : all) {
            if (in && !to.isEmpty() && isStep(line, to))
                break;
            if (in)
                part << line;
            else
                in = isStep(line, from);
        }
        return part;
    }

private:
    QString m_path;
    QString m_match;
    bool m_writes;
};
