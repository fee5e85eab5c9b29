// The about page (tab 4): the product and version, the support texts with a
// link to the home page and one to the support address, and a Help button
// that opens "help.html" beside the program. Links and Help go through the
// desktop opener; the page reads and writes no settings.
#pragma once

#include <QString>
#include <string>

#include "app/page.h"

class QLabel;

class CAbout : public CPage {
  Q_OBJECT

 public:
  CAbout(CConverterDlg* mainWindow, QWidget* parent);
  ~CAbout() override;

  // "Tarnwick <product>  -  Version: 5.8".
  static QString VersionLine();
  static const char kHomePage[];
  static const char kSupportAddress[];

  // Opens "help.html" of `folder` (ending with '/') with the desktop's
  // default application; false, opening nothing, when there is no such file.
  static bool OpenHelpIn(const std::string& folder);

 private:
  void OnHelp();
  static void OpenLink(const QString& target);
};
