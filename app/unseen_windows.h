// Whether anyone can see the program's windows. Nobody can on Qt's offscreen
// and minimal platforms, where the program monitors a folder without a
// display: a message box or a dialog there would wait for an answer that
// never comes.
#pragma once

#include <string>

namespace app {

// True on a platform whose windows nobody sees. Safe on any thread.
bool WindowsUnseen();

// What WindowsUnseen says from now on, whatever the platform. The GUI tests
// run on the offscreen platform and answer the dialogs themselves.
void SetWindowsUnseen(bool unseen);

// Writes `text` to standard error as one line, "<program>: <text>", for a
// message that nobody would see in its box. Line breaks in the text become
// spaces.
void WriteMessageLine(const std::string& text);

}  // namespace app
