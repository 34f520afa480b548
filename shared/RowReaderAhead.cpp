#include "shared/RowReaderPage.h"

#include <algorithm>
#include <utility>

using namespace RowReading;

RowReader::Ahead::Ahead(Page& current)
    : driver(current.statement.driver.data()), cursor(std::exchange(current.cursor, {})), keys(current.lastKeys), listedNext(current.listed.next)
{
    model.readAs(current, {});
    model.readAheadCursor = cursor;
    std::vector<std::unique_ptr<Page>> spare;
    for (int i = 0; i < WorkAhead<std::unique_ptr<Page>>::MostAhead; ++i) {
        if (std::unique_ptr<Page> page = newPage())
            spare.push_back(std::move(page));
    }
    if (!spare.empty())
        pages.emplace([this](std::unique_ptr<Page>& page) { return read(page); }, std::move(spare));
}

RowReader::Ahead::~Ahead()
{
    if (!pages)
        return;
    std::vector<std::unique_ptr<Page>> left = pages->stop();
    const auto closing = std::find_if(left.begin(), left.end(), [](const auto& page) { return page != nullptr; });
    if (closing != left.end())
        (*closing)->cursor = std::exchange(cursor, {});
}

std::unique_ptr<RowReader::Page> RowReader::Ahead::newPage() const
{
    auto page = std::make_unique<Page>();
    if (!page->statement.allocateForward(driver, model.connection, model.dialect, model.wide))
        return nullptr;
    return page;
}

bool RowReader::Ahead::read(std::unique_ptr<Page>& page)
{
    if (last)
        return false;
    {
        const ConnectionTurn turn(driver);
        if (!page && !(page = newPage())) {
            error = diagnostic(SQL_HANDLE_DBC, model.connection);
            return false;
        }
        const bool read = page->follow(model, keys, listedNext)
            ? page->fetch(page->mode(), false, &error) && page->finish(&error)
            : page->refused(&error);
        if (!read)
            return false;
    }
    last = page->lastPage;
    keys = page->lastKeys;
    listedNext = page->listed.next;
    // A page whose rows were too long for its slots tells the next pages
    // how to come.
    model.packed = page->packed;
    model.packedBytes = page->packedBytes;
    return true;
}

// Starts reading the pages after the current one on a worker: in a read by
// keys (on PostgreSQL one whose pages come as rows' texts), of listed keys
// and through a cursor.
void RowReader::startReadAhead()
{
    Page& p = *m_page;
    if (!m_readAhead || m_ahead || p.lastPage)
        return;
    const bool mariaDb = p.dialect && p.dialect->server() == SqlDialect::Server::MySql;
    const Page::Mode mode = p.mode();
    if (mode == Page::Mode::Single || (mode == Page::Mode::Keys && !mariaDb && !p.packed && !p.mayPack))
        return;
    m_ahead = std::make_unique<Ahead>(p);
    if (!m_ahead->running()) {
        // Each page read on the reader's own turn instead.
        p.cursor = std::exchange(m_ahead->cursor, {});
        m_ahead.reset();
    }
}

// The next page read ahead becomes the current one; the page read through
// is read into again.
bool RowReader::takeReadAhead()
{
    m_ahead->pages->giveBack(std::move(m_page));
    std::optional<std::unique_ptr<Page>> page = m_ahead->pages->take();
    if (!page) {
        const QString error = m_ahead->error;
        m_page = std::make_unique<Page>();
        return fail(error.isEmpty() ? NotOpen : error);
    }
    m_page = std::move(*page);
    if (m_page->lastPage)
        m_ahead.reset();
    return m_page->packed || readLongValues();
}
