#pragma once
// The application's connection to the X server, for what the toolkit does not do itself.
#include <xcb/xcb.h>

namespace formrt::qt {

// The toolkit's connection; null where the application does not run on X11.
xcb_connection_t* x11Connection();

// The atom of `name`, asked and waited for; XCB_ATOM_NONE when the server gave none.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

}  // namespace formrt::qt
