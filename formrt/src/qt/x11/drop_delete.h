#pragma once
// A drop from another program that a box took as a move. On X11 the target of a move asks
// the source to delete what it moved, by converting the drag's selection to DELETE before
// it sends XdndFinished; the toolkit never asks, and GTK's sources delete only when asked.

namespace formrt::qt {

// Starts keeping the time and source of each drop from another program, before the first.
void watchDropsFromOtherPrograms();

// Asks the source of the drop now being handled, when it is another program's, to delete
// what it moved, and waits for its answer (2 s at most).
void askDropSourceToDelete();

}  // namespace formrt::qt
