#pragma once
// The control kinds, one line each. The constants ControlKind::K (design.h), the file the
// build makes for each kind in each toolkit layer, formrt.h and the kind tests all read
// this list.
// A kind `CheckBox` is the class CheckBox in formrt/checkbox.h, its source in
// formrt/src/checkbox.cpp and each layer's peer, `makeCheckBoxPeer` in qt/checkbox_peer.cpp;
// the build stops, naming the file, when one of them is missing.
#define FORMRT_KINDS(KIND) \
    KIND(Label)            \
    KIND(ListBox)          \
    KIND(CommandButton)    \
    KIND(TextBox)
