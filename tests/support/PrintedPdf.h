#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// A printed PDF file read back as text with pdftotext (poppler-utils).
namespace PrintedPdf {

// The text of each page (pdftotext ends each with a form feed).
inline QStringList pages(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
    return QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// The first capture of pattern at each match over the pages, in order.
inline QStringList matches(const QStringList& pages, const QRegularExpression& pattern)
{
    QStringList found;
    for (const QString& page : pages)
        for (auto it = pattern.globalMatch(page); it.hasNext();)
            found << it.next().captured(1);
    return found;
}

// Every page ends with its footer "Page p of P", P the pages printed.
inline void expectFooters(const QStringList& pages)
{
    for (qsizetype page = 1; page <= pages.size(); ++page) {
        const QString footer = QStringLiteral("Page %1 of %2").arg(page).arg(pages.size());
        EXPECT_EQ(pages[page - 1].count(footer), 1) << footer.toStdString();
        EXPECT_TRUE(pages[page - 1].trimmed().endsWith(footer)) << footer.toStdString();
    }
}

} // namespace PrintedPdf
