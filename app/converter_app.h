// The application object: runs the main window as a modal window; the
// program ends when that window closes. It reads no command line.
#pragma once

#include <QApplication>

class CConverterApp : public QApplication {
  Q_OBJECT

 public:
  CConverterApp(int& argc, char** argv);

  // Runs the main window and returns when it has closed and been destroyed.
  // The result is always false: the program then ends.
  bool InitInstance();
};
