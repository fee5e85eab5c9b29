// The program's folder browser: Qt's own (non-native) dialog that shows and
// returns folders only.
#pragma once

#include <QString>

class QWidget;

namespace app {

// Shows the browser owned by `owner` with `title`, starting at the file
// system's root; the chosen folder, or an
// empty text when the user cancelled.
QString ChooseFolder(QWidget* owner, const QString& title);

}  // namespace app
