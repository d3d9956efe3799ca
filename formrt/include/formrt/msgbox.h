#pragma once
// The runtime's message box as the core hands it to the toolkit.
#include "formrt/types.h"

namespace formrt {

// MsgBox's style: a group of buttons plus an icon. Only the styles the programs use are
// offered; any other is a runtime error rather than a box that looks wrong.
namespace MsgBoxStyles {
constexpr Integer OkOnly = 0;
constexpr Integer Information = 64;
}  // namespace MsgBoxStyles

// What MsgBox returns: the button that closed the box.
namespace MsgBoxResults {
constexpr Integer Ok = 1;
}  // namespace MsgBoxResults

enum class MsgBoxIcon { None, Information };

// One box to show. The prompt is the program's text as given: a carriage return alone, a
// line feed alone or the pair each break the line, and the toolkit turns them into its own.
struct MessageBoxRequest {
    String prompt;
    MsgBoxIcon icon = MsgBoxIcon::None;
    String title;
};

// The request for a style; raises InvalidArgument for a style the runtime does not offer.
MessageBoxRequest messageBox(const String& prompt, Integer style, const String& title);

}  // namespace formrt
