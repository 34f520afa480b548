/*
 * Builds the print server's job options from a QPrinter's settings and hands a file to the
 * printer's queue through the CUPS library. jobOptions() reads the paper, copies, sides and
 * orientation from the printer, then appends the pairs the print dialog left on the engine.
 * submit() turns those pairs into cups_option_t entries and calls cupsPrintFile.
 */
#include "reports/reports/PrintQueue.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

namespace Reports::PrintQueue {

namespace {

// Where Qt's print dialog keeps the print server's options on the printer's
// engine: a list of names and values in turn.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Automatic duplex binds on the long edge in portrait and the short edge in landscape; a duplex
// value not listed here falls back to one-sided.
QByteArray sides(const QPrinter& printer)
{
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        return "one-sided";
    case QPrinter::DuplexAuto:
        return printer.pageLayout().orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                           : "two-sided-short-edge";
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    }
    return "one-sided";
}

} // namespace

Options jobOptions(QPrinter& printer)
{
    Options options;
    options.emplaceBack("media", printer.pageLayout().pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.emplaceBack("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.emplaceBack("Collate", "True");
    }
    options.emplaceBack("sides", sides(printer));
    if (printer.pageLayout().orientation() == QPageLayout::Landscape)
        options.emplaceBack("landscape", "");
    const QStringList chosen = printer.printEngine()->property(CupsOptionsKey).toStringList();
    // The list alternates names and values; an unpaired last entry is skipped by the i + 1 bound.
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.emplaceBack(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());
    return options;
}

bool submit(QPrinter& printer, const QString& file, QString* error)
{
    const Options options = jobOptions(printer);
    QList<cups_option_t> list;
    // The entries point into the QByteArrays held by options, which stays alive until
    // cupsPrintFile returns; the casts match the non-const char* fields of cups_option_t.
    for (const auto& [name, value] : options)
        list.append(cups_option_t{const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    // An instance name such as "office/duplex" prints on the queue "office".
    const QByteArray queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray title = printer.docName().toLocal8Bit();
    const int job = cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(), title.constData(),
                                  int(list.size()), list.isEmpty() ? nullptr : list.data());
    // cupsPrintFile gives a job ID above zero when the job is taken and 0 otherwise, with the
    // reason in cupsLastErrorString.
    if (job > 0)
        return true;
    *error = QStringLiteral("the printer %1 did not take the job: %2")
                 .arg(printer.printerName(), QString::fromLocal8Bit(cupsLastErrorString()));
    return false;
}

} // namespace Reports::PrintQueue
