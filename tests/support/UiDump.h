#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Writes a live window's widget tree as a Qt Designer file (.ui), so a
// window built in code can move to a Designer file with exactly the names,
// places, sizes and captions it has today.
//
// Run it for a window (offscreen, no server needed; the file lands in the
// current folder, or in the folder given by --out):
//
//   QT_QPA_PLATFORM=offscreen build/tests/orvane_ui_dump Form4              # reports tool -> Form4.ui
//   QT_QPA_PLATFORM=offscreen build/tests/orvane_ui_dump_monitor frmAbout   # tray monitor
//   QT_QPA_PLATFORM=offscreen build/tests/orvane_ui_dump_dbsetup Form3      # setup wizard page
//   build/tests/orvane_ui_dump --list                                       # the windows it can open
//
// (cmake --build build --target orvane_ui_dump orvane_ui_dump_monitor orvane_ui_dump_dbsetup).
// The windows of each program have class names of their own (Form1 is a
// window of the reports tool and of the monitor), so each program has its
// own dump program; its list of windows is in tests/programs/UiDump<Program>.cpp.
//
// What is written: each widget's class and objectName, its exact geometry
// (or its place in a layout), every stored, designable property whose value
// differs from a freshly made widget of the same Qt class (captions, titles,
// texts, tool tips, fonts, alignment, enabled, checked, echo mode, length
// limits, frames, fixed sizes...), hidden controls, tab pages with their
// titles, list and combo items, tree header texts, and the suite's own widget
// classes as <customwidgets> with their headers. Properties that a .ui file
// cannot hold (palettes, pictures, icons) and widgets without a name are
// reported on standard error: review the file before using it, drop what the
// code sets at run time (a version line, a picture), and keep the rest.
namespace UiDump {

// The .ui text of window. className is the class the file declares (when
// empty, the window's objectName, else its class name).
QString toUi(QWidget* window, const QString& className = {});

// What toUi could not write, one line each (last call).
QStringList notes();

// A window a dump program can open: its class name and how to make it.
struct Window {
    QString name;
    std::function<QWidget*()> open;
};

// The main of a dump program over its windows: "<program> [--out DIR] Name..."
// writes Name.ui for each name, "--list" lists the names.
int run(int argc, char** argv, const QList<Window>& windows);

} // namespace UiDump
