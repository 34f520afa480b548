/*
 * Builds Form1's three links, the site sockets, the listener and the serial port, as children of
 * the form. All three store into one RawStore and log to one DebugLog. The site links get the
 * IP.DAT reply table and the serial link gets COMM.DAT, both read from the collector's folder.
 */
#include "collector/CollectorForm.h"

#include "collector/Listener.h"
#include "collector/ReplyTable.h"
#include "collector/SerialLink.h"
#include "collector/SiteLinks.h"

namespace Collector {

CollectorForm::CollectorForm(const QString& collectorFolder, const CollectorSettings& settings, RawStore& store,
                             DebugLog& log, QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Form1"));
    m_siteLinks = new SiteLinks(collectorFolder, settings, ReplyTable::load(collectorFolder, ReplyTable::kNetworkFile), store, log, this);
    m_listener = new Listener(settings, store, log, this);
    m_serialLink = new SerialLink(settings, ReplyTable::load(collectorFolder, ReplyTable::kSerialFile), store, log,
                                  this);
}

// The links are Qt children of the form, so they are deleted with it.
CollectorForm::~CollectorForm() = default;

void CollectorForm::close()
{
    m_siteLinks->close();
    m_listener->close();
    m_serialLink->close();
}

} // namespace Collector
