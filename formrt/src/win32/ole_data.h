#pragma once
// Text in OLE's data objects, both ways: the object a text box's drag offers (CF_UNICODETEXT
// and CF_TEXT) and the text read out of another's at a drop.
#include <windows.h>
#include <ole2.h>

#include <optional>
#include <string>

#include "formrt/dataobject.h"

namespace formrt::win32 {

// A data object holding one text, offered as CF_UNICODETEXT and, in the system's ANSI code
// page, CF_TEXT, each in global memory. Reference counted, as COM objects are: it starts
// with one reference, the caller's.
IDataObject* makeTextDataObject(const std::wstring& text);

// Whether the object offers text in global memory, in either format.
bool offersText(IDataObject& data);

// The object's text, CF_UNICODETEXT where it is there, else CF_TEXT converted from the ANSI
// code page; up to the first NUL, within the memory handed over. Nothing when the object
// offers neither or hands over no data for them (a failed drop), which is not empty text.
std::optional<std::wstring> textOf(IDataObject& data);

// The runtime's data object on an OLE one (which must live while the drop is delivered):
// clipboard format 1 is its text, read in UTF-8 with line feeds when it is asked for.
DataObject dataOf(IDataObject* data);

// Line breaks as the program sees them, line feeds, and as EDIT keeps them, CR LF.
std::wstring withCrLf(const std::wstring& text);
String withLineFeeds(const String& text);

}  // namespace formrt::win32
