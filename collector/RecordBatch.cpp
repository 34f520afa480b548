/*
 * Records added while a Scope is open wait and go to StoreChunk together; others are stored at
 * once.
 */
#include "collector/RecordBatch.h"

#include "collector/RawStore.h"

#include <utility>

namespace Collector {

void RecordBatch::add(const CapturedRecord& record)
{
    if (m_depth > 0)
        m_records.append(record);
    else
        m_store.StoreChunk({record});
}

void RecordBatch::leave()
{
    // Only the outermost Scope's end sends the records.
    if (--m_depth > 0 || m_records.isEmpty())
        return;
    m_store.StoreChunk(std::exchange(m_records, {}));
}

} // namespace Collector
