#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// The form registry: one instance per window class, created on first use
// ("loaded") and destroyed by Unload. A window class is known by its class
// name ("Form6"), which is also the instance's objectName, so code can
// unload a window by name without knowing its type.
//
//   Forms::Show<Form1>();                 // loads Form1 when needed, shows it
//   Forms::setQueryUnload(this, [] { ShowMainMenu(); return true; });
//   Forms::Unload("Form2");               // does nothing when not loaded
//
// Unloading runs the window's query-unload hook first (a false result keeps
// the window), then hides it and deletes it once control is back in the
// event loop. The title-bar close box unloads the same way. When no window
// is loaded any more once the event loop is idle again, the program ends
// (see setLastUnloadedHandler).
namespace Forms {

// The loaded window of that class name, or nullptr.
QWidget* find(const QString& name);
bool isLoaded(const QString& name);
// Class names of the loaded windows, in load order.
QStringList loaded();

// Adds a window created elsewhere to the registry under its class name.
// Returns false when a window of that name is loaded already.
bool add(QWidget* form, const QString& name);

// The hook run before a window unloads, whoever asks: Unload, the close box
// or the program. Return false to keep the window loaded.
void setQueryUnload(QWidget* form, std::function<bool()> hook);

// Unloads a window: query-unload hook, hide, delete. True when it is gone
// (or was not loaded).
bool Unload(const QString& name);
bool Unload(QWidget* form);
void Hide(const QString& name);

// What happens when the last window has unloaded and the event loop is idle:
// by default the application quits. Tests replace it.
void setLastUnloadedHandler(std::function<void()> handler);

// A class's name without its program's namespace ("Form6" for
// Reports::Form6): windows are known, stored and shown by that name.
QString bareClassName(const QMetaObject& meta);

template <class T>
QString nameOf()
{
    return bareClassName(T::staticMetaObject);
}

// The loaded window of class T, or nullptr.
template <class T>
T* loadedForm()
{
    return qobject_cast<T*>(find(nameOf<T>()));
}

// The window of class T, loaded (created) when it is not.
template <class T>
T* Load()
{
    if (T* form = loadedForm<T>())
        return form;
    T* form = new T();
    add(form, nameOf<T>());
    return form;
}

// Loads when needed, shows modeless and brings the window to the front.
template <class T>
T* Show()
{
    T* form = Load<T>();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

template <class T>
bool Unload()
{
    return Unload(nameOf<T>());
}

} // namespace Forms
