#pragma once

// Header-only: only the collector's test programs, which link the collector
// library, include it.
#include "collector/CollectorService.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A collector in a temporary installation: Collector/ with an IP.DAT, the
// listener on a free port, debug logging on, TCP sites; start() runs Main
// with the given sites instead of the rows of tblsite.
class CollectorRig {
public:
    explicit CollectorRig(const QByteArray& ipDat)
        : m_folder(m_dir.filePath(QStringLiteral("Collector"))), m_listenPort(FakePbx::freePort())
    {
        QDir().mkpath(m_folder);
        QFile file(m_folder + QStringLiteral("/IP.DAT"));
        if (file.open(QIODevice::WriteOnly))
            file.write(ipDat);
    }

    // Writes the rig's settings (after anything that replaces the hive).
    void configure(TempRegistry& reg) const
    {
        reg.setProductValue(QStringLiteral("CommMethod"), QStringLiteral("1"));
        reg.setProductValue(QStringLiteral("DebugLogging"), QStringLiteral("1"));
        reg.setProductValue(QStringLiteral("ListenFeed"), QStringLiteral("1"));
        reg.setProductValue(QStringLiteral("ListenPort"), QString::number(m_listenPort));
    }

    // Sets the serial link of the collector's side of a pseudo-terminal pair
    // made at root()/collector-end: 9600 baud, no parity, 8 bits, 1 stop bit.
    void configureSerial(TempRegistry& reg) const
    {
        reg.setProductValue(QStringLiteral("CommMethod"), QStringLiteral("2"));
        reg.setProductValue(QStringLiteral("SwitchDevice"), root() + QStringLiteral("/collector-end"));
        reg.setProductValue(QStringLiteral("SwitchBaud"), QStringLiteral("9600"));
        reg.setProductValue(QStringLiteral("SwitchParity"), QStringLiteral("N"));
        reg.setProductValue(QStringLiteral("SwitchBits"), QStringLiteral("8"));
        reg.setProductValue(QStringLiteral("SwitchStop"), QStringLiteral("1"));
    }

    QString root() const { return m_dir.path(); }
    QString folder() const { return m_folder; }
    quint16 listenPort() const { return m_listenPort; }

    Collector::CollectorService& start(const QList<Collector::SiteLink>& sites, const Collector::RawStore::Opener& opener = {})
    {
        m_collector = std::make_unique<Collector::CollectorService>(m_folder);
        m_collector->setSiteReader([sites](const DatabaseSettings&, QString*) { return sites; });
        if (opener)
            m_collector->store().setOpener(opener);
        m_collector->Main();
        return *m_collector;
    }
    Collector::CollectorService* collector() const { return m_collector.get(); }
    void stop() { m_collector.reset(); }

    // A site of the PBX at port, connected unless it has an external table.
    static Collector::SiteLink site(const QString& id, quint16 port, const QString& ptDatabase = QStringLiteral("0"))
    {
        return {id, QStringLiteral("127.0.0.1"), QString::number(port), ptDatabase, {}, {}, {}};
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    quint16 m_listenPort;
    std::unique_ptr<Collector::CollectorService> m_collector;
};
