#pragma once

namespace Reports {

struct Session;

// Registers how the windows return to the main window in use (the main menu,
// or the statistics main window when the session asks for it) and to the
// options window, each given this session. Called by main at start-up.
void registerMainWindows(Session& session);

} // namespace Reports
