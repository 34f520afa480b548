#pragma once

#include "collector/CapturedRecord.h"

#include <QList>

namespace Collector {

class RawStore;

// Hands a link's records to the RawStore: those framed while an event runs
// (a Scope is open) are stored together when it ends, in one transaction;
// any other (an idle record flushed by its timer) is stored at once.
class RecordBatch {
public:
    explicit RecordBatch(RawStore& store)
        : m_store(store) { }
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    void add(const CapturedRecord& record);

    class Scope {
    public:
        explicit Scope(RecordBatch& batch)
            : m_batch(batch) { ++m_batch.m_depth; }
        ~Scope() { m_batch.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RecordBatch& m_batch;
    };

private:
    void leave();

    RawStore& m_store;
    int m_depth = 0;
    QList<CapturedRecord> m_records;
};

} // namespace Collector
