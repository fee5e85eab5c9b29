// The folder-monitor page (tab 2 of the main window), built from dialog 9
// (396 x 276 dialog units). This file stands in for the page until it is
// built; it is an empty white page of the right size.
//
// What the main window relies on, and nothing more:
//   - the class CDirectory, derived from CPage (app/page.h);
//   - the constructor CDirectory(CConverterDlg* mainWindow, QWidget* parent):
//     the main window passes itself and its page frame, after the settings
//     path is fixed; the page starts hidden;
//   - show() and hide(); the page's CPage::OnShowWindow(bool) runs on each
//     change (the first showing happens at start-up when "autorun" is 1,
//     with the main window's converting state already 1), and
//     CPage::OnDestroy() once before the main window deletes it.
#pragma once

#include "app/page.h"

class CDirectory : public CPage {
  Q_OBJECT

 public:
  CDirectory(CConverterDlg* mainWindow, QWidget* parent);
  ~CDirectory() override;
};
