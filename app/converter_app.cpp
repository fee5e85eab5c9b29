#include "app/converter_app.h"

#include "app/converter_dlg.h"
#include "app/dialog_units.h"
#include "app/edition.h"
#include "app/settings_path.h"
#include "app/termination.h"

CConverterApp::CConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromUtf8(app::kProductName));
  setOrganizationName(QString::fromUtf8(app::kMakerName));
  setFont(dlu::DialogFont());
}

bool CConverterApp::InitInstance() {
  // From here on a termination signal ends the program, also while the main
  // window is being built.
  app::WatchTerminationSignals();
  // Before the pages read their settings: a file they cannot read gives
  // them the defaults, which nobody asked for.
  app::SayWhenSettingsCannotBeRead(app::DefaultSettingsPath());
  {
    CConverterDlg dialog;
    app::RunMainWindow(&dialog);
  }
  return false;
}
