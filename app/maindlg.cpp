#include "app/maindlg.h"

CMaindlg::CMaindlg(CConverterDlg* mainWindow, QWidget* parent)
    : CPage(mainWindow, parent, QSize(396, 276)) {}

CMaindlg::~CMaindlg() { DestroyPage(); }
