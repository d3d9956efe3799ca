/*
 * Lets OLE drags reach a text box: a COM object registered on the window turns key state and
 * effects into the runtime's terms, asks the box, and turns its answer back. DragEnter keeps a
 * reference to the dragged object so that DragOver, which is handed none, can ask again;
 * DragLeave, Drop and detach release it. TextDropTarget registers and revokes the COM object and
 * cuts it off from the box, since OLE may hold it longer.
 */
#include "ole_drop.h"

#include "com_object.h"
#include "formrt/form.h"
#include "ole_data.h"
#include "runtime_keys.h"

namespace formrt::win32 {

Integer shiftOfKeys(DWORD keys)
{
    return Integer(((keys & MK_SHIFT) ? ShiftKeys::Shift : 0) | ((keys & MK_CONTROL) ? ShiftKeys::Ctrl : 0) |
                   ((keys & MK_ALT) ? ShiftKeys::Alt : 0));
}

Integer buttonsOfKeys(DWORD keys)
{
    return Integer(((keys & MK_LBUTTON) ? Buttons::Left : 0) | ((keys & MK_RBUTTON) ? Buttons::Right : 0) |
                   ((keys & MK_MBUTTON) ? Buttons::Middle : 0));
}

namespace {

// Link and scroll bits are dropped here: the box is told of copy and move alone.
Long effectsOf(DWORD effects)
{
    return ((effects & DROPEFFECT_COPY) ? DropEffects::Copy : 0) | ((effects & DROPEFFECT_MOVE) ? DropEffects::Move : 0);
}

// Compares whole values, not bits: copy and move together, like any other value, become no effect.
DWORD dropEffectOf(Long effect)
{
    if (effect == DropEffects::Copy) return DROPEFFECT_COPY;
    if (effect == DropEffects::Move) return DROPEFFECT_MOVE;
    return DROPEFFECT_NONE;
}

}  // namespace

class TextDropTarget::Target : public ComObject<IDropTarget, IID_IDropTarget> {
public:
    Target(TextBox& box, HWND window, const Units& units) : box_(&box), window_(window), units_(units) {}

    // The box is gone: every later call refuses.
    void detach()
    {
        box_ = nullptr;
        leave();
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override
    {
        if (!effect) return E_INVALIDARG;
        // An object still held from an earlier drag is released before the new one takes its
        // place, or its reference would leak.
        leave();
        if (data) data->AddRef();
        dragged_ = data;
        *effect = answer(keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL, DWORD* effect) override
    {
        if (!effect) return E_INVALIDARG;
        *effect = answer(keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        leave();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override
    {
        if (!effect) return E_INVALIDARG;
        leave();
        // On entry the effect holds what the source allows, so it is read before it is
        // overwritten; the early return below then reports no drop.
        const DWORD allowed = *effect;
        *effect = DROPEFFECT_NONE;
        if (!box_ || !data) return S_OK;
        DataObject dropped = dataOf(data);
        const Long allowedEffects = effectsOf(allowed);
        const Integer shift = shiftOfKeys(keys);
        // The drop point from the box's top-left, its frame included.
        RECT r{};
        // OLE gives the point in screen pixels: x 250 over a window whose left edge is at 200 lies
        // 50 pixels in, which is then turned into twips.
        GetWindowRect(window_, &r);
        const TextBox::DropInput input{allowedEffects, box_->dragEffect(runtime, dropped, allowedEffects, shift),
                                       buttonsOfKeys(keys), shift, Single(units_.toTwips(at.x - r.left)),
                                       Single(units_.toTwips(at.y - r.top))};
        *effect = dropEffectOf(box_->drop(runtime, dropped, input));
        return S_OK;
    }

private:
    ~Target() override { leave(); }

    DWORD answer(DWORD keys, DWORD allowed) const
    {
        if (!box_ || !dragged_) return DROPEFFECT_NONE;
        return dropEffectOf(box_->dragEffect(runtime, dataOf(dragged_), effectsOf(allowed), shiftOfKeys(keys)));
    }

    void leave()
    {
        if (dragged_) dragged_->Release();
        dragged_ = nullptr;
    }

    TextBox* box_;
    HWND window_;
    const Units& units_;
    IDataObject* dragged_ = nullptr;  // the drag over the box now
};

TextDropTarget::TextDropTarget(TextBox& box, HWND window, const Units& units)
    : target_(new Target(box, window, units)), window_(window)
{
}

TextDropTarget::~TextDropTarget()
{
    forget();
    // Gives up the reference held since construction; if OLE still holds one, the object lives on
    // with no box to ask.
    target_->Release();
}

void TextDropTarget::accept(bool accepts)
{
    // The flag changes only when OLE reports success, so after a failure the same request is tried
    // again.
    if (!window_ || accepts == registered_) return;
    if (accepts)
        registered_ = SUCCEEDED(RegisterDragDrop(window_, target_));
    else if (SUCCEEDED(RevokeDragDrop(window_)))
        registered_ = false;
}

void TextDropTarget::forget()
{
    // Revoking needs the window, so it comes before the handle is cleared; a second call finds
    // nothing left to revoke.
    if (registered_ && window_) RevokeDragDrop(window_);
    registered_ = false;
    target_->detach();
    window_ = nullptr;
}

}  // namespace formrt::win32
