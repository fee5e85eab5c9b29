// The desktop program.
#include "app/converter_app.h"
#include "engine/temporary_pdf.h"
#include "platform/heap_tuning.h"

int main(int argc, char** argv) {
  platform::KeepLargeBlocksOnTheHeap();
  CConverterApp application(argc, argv);
  application.InitInstance();
  // This process's temporary PDF goes with it ("Exit Program" removes it on
  // its own way out).
  engine::RemoveTemporaryPdf();
  return 0;
}
