#pragma once

class setting;

// The program's one way out, shared by the tray menu's exit entry and the
// termination signals: write the settings back, end the companion program, and
// quit the event loop.
void exitService(setting &settings);
