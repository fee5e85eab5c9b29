// The filters of the "Ask always" save dialog, written the Windows way
// ("TIFF File(*.tif)|*.tif||": description and pattern pairs, each ended by
// '|', the list by one more), as Qt's file dialog takes them.
#pragma once

#include <QStringList>
#include <string>

namespace app {

// One Qt name filter per description and pattern pair: the description when
// it already ends with its pattern in parentheses, else
// "description (patterns)" with the patterns' ';' turned into blanks. An
// empty list when the text holds no pair.
QStringList SaveDialogNameFilters(const std::string& windowsFilter);

}  // namespace app
