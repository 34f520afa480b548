#include "platform/gui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace {

struct Entry {
    QString name;
    QPointer<QWidget> form;
    bool unloading = false;
};

// Runs the unload path when the user closes a window with its close box.
class CloseWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

QList<Entry>& entries()
{
    static QList<Entry> list;
    return list;
}

// Hooks are kept apart from the registry so a window can set its own while
// it is being built, before the registry takes it.
QHash<const QWidget*, std::function<bool()>>& queryUnloadHooks()
{
    static QHash<const QWidget*, std::function<bool()>> hooks;
    return hooks;
}

CloseWatcher& closeWatcher()
{
    static CloseWatcher watcher;
    return watcher;
}

std::function<void()>& lastUnloadedHandler()
{
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}

Entry* entryOf(const QWidget* form)
{
    for (Entry& e : entries()) {
        if (e.form == form)
            return &e;
    }
    return nullptr;
}

Entry* entryNamed(const QString& name)
{
    for (Entry& e : entries()) {
        if (e.form && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

void dropDeadEntries()
{
    entries().removeIf([](const Entry& e) { return e.form.isNull(); });
}

// A window unloaded inside a handler may be followed at once by the next one
// (unload this window, then show the login window): the program ends only
// when the event loop is idle again and still no window is loaded.
void checkLastUnloadedLater()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, qApp, [] {
        pending = false;
        dropDeadEntries();
        if (entries().isEmpty() && lastUnloadedHandler())
            lastUnloadedHandler()();
    });
}

// Runs the hook; true when the window may go.
bool askQueryUnload(Entry& entry)
{
    if (entry.unloading)
        return true;
    entry.unloading = true;
    const QPointer<QWidget> form = entry.form;
    const std::function<bool()> hook = queryUnloadHooks().value(form.data());
    const bool mayGo = !hook || hook();
    if (!mayGo) {
        if (Entry* again = entryOf(form))
            again->unloading = false;
    }
    return mayGo;
}

void removeAndDelete(QWidget* form)
{
    entries().removeIf([form](const Entry& e) { return e.form == form || e.form.isNull(); });
    form->removeEventFilter(&closeWatcher());
    form->hide();
    form->deleteLater();
    checkLastUnloadedLater();
}

bool CloseWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return false;
    QWidget* form = qobject_cast<QWidget*>(watched);
    Entry* entry = entryOf(form);
    if (!entry)
        return false;
    if (!askQueryUnload(*entry)) {
        event->ignore();
        return true;
    }
    removeAndDelete(form);
    event->accept();
    return true;
}

} // namespace

namespace Forms {

QString bareClassName(const QMetaObject& meta)
{
    return QString::fromLatin1(meta.className()).section(QLatin1String("::"), -1);
}

QWidget* find(const QString& name)
{
    const Entry* entry = entryNamed(name);
    return entry && !entry->unloading ? entry->form.data() : nullptr;
}

bool isLoaded(const QString& name)
{
    return find(name) != nullptr;
}

QStringList loaded()
{
    QStringList names;
    for (const Entry& e : entries()) {
        if (e.form && !e.unloading)
            names.append(e.name);
    }
    return names;
}

bool add(QWidget* form, const QString& name)
{
    if (!form || isLoaded(name))
        return false;
    dropDeadEntries();
    form->setObjectName(name);
    form->installEventFilter(&closeWatcher());
    entries().append(Entry{name, form, false});
    // A window deleted without Unload leaves the registry too.
    QObject::connect(form, &QObject::destroyed, qApp, [form] {
        const auto gone = [form](const Entry& e) { return e.form.isNull() || e.form.data() == form; };
        if (entries().removeIf(gone) > 0)
            checkLastUnloadedLater();
    });
    return true;
}

void setQueryUnload(QWidget* form, std::function<bool()> hook)
{
    if (!form)
        return;
    if (!queryUnloadHooks().contains(form)) {
        QObject::connect(form, &QObject::destroyed, qApp,
                         [form] { queryUnloadHooks().remove(form); });
    }
    queryUnloadHooks().insert(form, std::move(hook));
}

bool Unload(QWidget* form)
{
    Entry* entry = entryOf(form);
    if (!entry)
        return true;
    if (!askQueryUnload(*entry))
        return false;
    removeAndDelete(form);
    return true;
}

bool Unload(const QString& name)
{
    Entry* entry = entryNamed(name);
    return entry ? Unload(entry->form.data()) : true;
}

void Hide(const QString& name)
{
    if (QWidget* form = find(name))
        form->hide();
}

void setLastUnloadedHandler(std::function<void()> handler)
{
    lastUnloadedHandler() = std::move(handler);
}

} // namespace Forms
