// Writes a page of the setup wizard as a Designer file (see support/UiDump.h).
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/Form11.h"
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/Form3.h"
#include "dbsetup/wizard/Form4.h"
#include "dbsetup/wizard/Form5.h"
#include "dbsetup/wizard/Form6.h"
#include "dbsetup/wizard/Form7.h"
#include "dbsetup/wizard/Form8.h"
#include "dbsetup/wizard/Form9.h"
#include "platform/gui/Forms.h"
#include "support/UiDump.h"

using namespace DbSetup;

namespace {

// Pairs a page's name, as Forms::nameOf gives it, with a lambda that builds a new page of that
// type, so no page exists until that lambda is called.
template <class W>
UiDump::Window window()
{
    return {Forms::nameOf<W>(), [] { return new W; }};
}

} // namespace

int main(int argc, char** argv)
{
    // Hands the command line and the ten pages, Form3 to Form12, to UiDump::run, and its result
    // becomes the exit status.
    return UiDump::run(argc, argv,
                       {window<Form3>(), window<Form4>(), window<Form5>(), window<Form6>(), window<Form7>(),
                        window<Form8>(), window<Form9>(), window<Form10>(), window<Form11>(), window<Form12>()});
}
