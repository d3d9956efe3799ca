#pragma once
// The drag side of a text box: OLE's drag of a text, its data object offering CF_UNICODETEXT
// and CF_TEXT.
#include <windows.h>
#include <ole2.h>

#include <string>

namespace formrt::win32 {

// Drags `text` with the effects `allowed` (DROPEFFECT_*) from the left button held now until
// its release (a drop) or Escape or another button (no drop). OLE's drag runs its own loop.
// The effect the target reported for a drop it took; DROPEFFECT_NONE for none.
DWORD dragText(const std::wstring& text, DWORD allowed);

}  // namespace formrt::win32
