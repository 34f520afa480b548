// Writes a window of the tray monitor as a Designer file (see support/UiDump.h).
#include "monitor/Form1.h"
#include "monitor/Form2.h"
#include "monitor/exitme.h"
#include "monitor/frmAbout.h"
#include "support/UiDump.h"

namespace {

template <class W>
UiDump::Window window()
{
    return {QString::fromLatin1(W::staticMetaObject.className()), [] { return new W; }};
}

} // namespace

int main(int argc, char** argv)
{
    return UiDump::run(argc, argv, {window<Form1>(), window<Form2>(), window<exitme>(), window<frmAbout>()});
}
