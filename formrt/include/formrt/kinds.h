#pragma once
// The control kinds, one line each. The enum, the core's table (control_kinds.cpp), each
// toolkit layer's peers (qt/peers.cpp), formrt.h and the kind tests all read this list.
// A kind `CheckBox` is the class CheckBox in formrt/checkbox.h, its source in
// formrt/src/checkbox.cpp and each layer's peer, `makeCheckBoxPeer` in qt/checkbox_peer.cpp;
// the build stops, naming the file, when one of them is missing.
#define FORMRT_KINDS(KIND) \
    KIND(Label)            \
    KIND(ListBox)          \
    KIND(CommandButton)    \
    KIND(TextBox)
