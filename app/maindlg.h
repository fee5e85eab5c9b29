// The file-list page (tab 1 of the main window), built from dialog template
// 158 (396 x 276 dialog units). This file stands in for the page until it is
// built; it is an empty white page of the right size.
//
// What the main window relies on, and nothing more:
//   - the class CMaindlg, derived from CPage (app/page.h);
//   - the constructor CMaindlg(CConverterDlg* mainWindow, QWidget* parent):
//     the main window passes itself and its page frame, after the settings
//     path is fixed; the page starts hidden;
//   - show() and hide(); the page's CPage::OnShowWindow(bool) runs on each
//     change, and CPage::OnDestroy() once before the main window deletes it.
#pragma once

#include "app/page.h"

class CMaindlg : public CPage {
  Q_OBJECT

 public:
  CMaindlg(CConverterDlg* mainWindow, QWidget* parent);
  ~CMaindlg() override;
};
