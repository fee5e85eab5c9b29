#include "app/directory.h"

CDirectory::CDirectory(CConverterDlg* mainWindow, QWidget* parent)
    : CPage(mainWindow, parent, QSize(396, 276)) {}

CDirectory::~CDirectory() { DestroyPage(); }
