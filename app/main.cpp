// The desktop program.
#include "app/converter_app.h"

int main(int argc, char** argv) {
  CConverterApp application(argc, argv);
  application.InitInstance();
  return 0;
}
