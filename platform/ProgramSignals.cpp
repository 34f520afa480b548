/*
 * Sets SIGXFSZ to be ignored, so oversized writes fail with an error instead.
 */
#include "platform/ProgramSignals.h"

#include <csignal>

namespace ProgramSignals {

void ignoreFileSizeLimit()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace ProgramSignals
