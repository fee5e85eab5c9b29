// The desktop program.
#include "app/converter_app.h"
#include "engine/after_action.h"
#include "engine/temporary_pdf.h"

int main(int argc, char** argv) {
  CConverterApp application(argc, argv);
  // This process's temporary PDF goes with it, also when a run ends the
  // program at once ("Exit Program").
  engine::SetExitHook([] { engine::RemoveTemporaryPdf(); });
  application.InitInstance();
  engine::RemoveTemporaryPdf();
  return 0;
}
