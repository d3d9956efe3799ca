#pragma once
// The form's window: a top-level window whose client area is the form's. It is the form's
// peer and its drawing surface, and the one place where the system's mouse messages
// become the form's pointer input: its own and, through a subclass, its controls'.
#include <windows.h>

#include <array>
#include <memory>
#include <unordered_map>

#include "formrt/form.h"
#include "formrt/units.h"
#include "pointer.h"
#include "window_peer.h"

namespace formrt::win32 {

class FormWindow : public FormPeer, public FormSurfacePeer {
public:
    explicit FormWindow(Form& form);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND window() const { return window_; }
    const Units& units() const { return units_; }
    void show();
    // The form ended with an error: the mouse and the pointer are the system's again.
    void endInput();
    void hide();

    // FormPeer
    void setCaption(const String& caption) override;
    Size outerSize() const override;
    void messageBox(const MessageBoxRequest& box) override;
    Integer heldButtons() const override;
    void beginDragPointer(const Picture& icon) override;
    void endDragPointer() override;
    std::unique_ptr<ControlPeer> createPeer(Control& control) override;

    // FormSurfacePeer (drawing.cpp)
    void setPointer(Integer pointer, const Picture& icon) override;
    void plot(Single x, Single y) override;
    void line(Single x1, Single y1, Single x2, Single y2) override;

    static LRESULT CALLBACK formProc(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM w, LPARAM l);
private:
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    // A mouse message to the form or one of its controls; true when the control must not see it.
    bool mouse(HWND receiver, UINT message, WPARAM w, LPARAM l);
    void refreshCursor();
    // Alt, which no mouse message carries: followed from the key messages while the keys
    // come to the form's windows, read from the system where they may have gone elsewhere.
    Integer shiftOf(WPARAM w) const;
    void readAlt();
    bool ours(HWND window) const { return window && (window == window_ || peers_.count(window)); }
    // Key messages, focus and the system's modal loops, for Alt; the form's and its controls'.
    void heardKeys(UINT message, WPARAM w);
    void fill(const std::vector<POINT>& cells);  // drawing.cpp
    void applyFont();
    void applyIcons();

    Form& form_;
    Units units_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    std::array<HICON, 2> icons_{};  // the window's own, big and small, at its DPI
    std::unordered_map<HWND, Win32Peer*> peers_;
    std::unordered_map<HWND, WNDPROC> controlProcs_;  // each control's own procedure
    FormPointer pointer_;
    bool dragging_ = false;   // the form holds the mouse for an in-window drag
    HWND pressCapture_ = nullptr;  // the window that took the mouse for a press
    HWND focus_ = nullptr;         // the control that has the keys when the window is active
    bool altKnown_ = false;        // every change of Alt since altDown_ was read came here
    bool altDown_ = false;
};

}  // namespace formrt::win32
