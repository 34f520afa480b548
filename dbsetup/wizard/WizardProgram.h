#pragma once

namespace DbSetup {

// The setup wizard with windows: the start checks (root, the secret
// settings), then the welcome page. False when a check failed: its message
// was shown and no page opened.
bool startWizard();

// The whole windowed program; returns its exit status.
int runWizard(int& argc, char** argv);

} // namespace DbSetup
