#include "app/converter_app.h"

#include "app/converter_dlg.h"
#include "app/dialog_units.h"
#include "app/edition.h"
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
  {
    CConverterDlg dialog;
    app::RunMainWindow(&dialog);
  }
  return false;
}
