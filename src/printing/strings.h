#pragma once

#include <QString>

// The print preview's texts by number: 3 status bar; 7 to 10 first,
// previous, next, last page; 11 zoom; 12 unzoom; 13 two pages; 14 one page;
// 15 print; 16 exit; 17 and 18 the two top menus; 19 the page-number prefix;
// 21 to 30 the messages of 7 to 16; 32 the message of the zoom menu.
// An unknown number gives an empty text.
namespace printing {

QString previewString(int id);
// The text without its "&" (tool tips).
QString previewTip(int id);

}  // namespace printing
