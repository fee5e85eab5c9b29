// Keeps Qt's active window in step with the window that has the window
// system's keyboard focus when a drop-down closes.
//
// Qt 6.4 ignores a change of the focus window while a drop-down (a popup
// window) is open, taking it for a late event of the popup. A dialog that
// ends while a drop-down of its own is still up (Enter typed into the
// completion list of a file dialog's name box ends the dialog first, and
// the list closes after) therefore hands the focus back to the main window
// without Qt noticing: no window is active for Qt, so no widget shows the
// focus (no frame, caret or focus ring) while typed keys still arrive,
// until some other drop-down opens and closes.
#pragma once

class QWidget;

namespace app {

// Watches, for as long as `owner` lives, every popup window that closes;
// once none is open any more, the top-level widget whose window has the
// focus becomes Qt's active window if it is not already.
void KeepActiveWindowAfterPopups(QWidget* owner);

}  // namespace app
