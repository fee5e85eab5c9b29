// The desktop program.
#include "app/converter_app.h"
#include "app/display_start.h"
#include "app/termination.h"
#include "engine/temporary_pdf.h"
#include "platform/heap_tuning.h"
#include "platform/temp_folder.h"
#include "platform/termination_signals.h"

int main(int argc, char** argv) {
  platform::KeepLargeBlocksOnTheHeap();
  // First of all: a request to end that comes during start-up waits on the
  // pipe until the program can act on it.
  platform::TerminationSignalPipe();
  // What earlier runs of the program that did not end cleanly left behind.
  platform::RemoveStaleTempFolders();
  // Without a usable display the application object cannot be built: the
  // watch then ends the program with one line that says so.
  app::DisplayStartWatch displayStart(argc, argv);
  CConverterApp application(argc, argv);
  displayStart.End();
  application.InitInstance();
  // This process's temporary PDF goes with it ("Exit Program" removes it on
  // its own way out).
  engine::RemoveTemporaryPdf();
  // 1 when the start could not go on where nobody sees a window.
  return app::ProgramExitStatus();
}
