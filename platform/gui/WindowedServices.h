#pragma once

// Installs the windowed forms of the platform services: message and input
// boxes as dialogs, files and links opened through the desktop services.
// A windowed program calls it once its QApplication exists; programs without
// windows never link it, so they load no GUI library.
void installWindowedServices();
