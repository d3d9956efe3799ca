/*
 * Runs OLE's modal drag of a text, with a drop source that follows the left button, and turns the
 * outcome into the effect the caller gets.
 */
#include "ole_drag.h"

#include "com_object.h"
#include "ole_data.h"

namespace formrt::win32 {

namespace {

class DropSource : public ComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Cancelling is tested first, so Escape pressed as the left button comes up ends the drag
        // without a drop.
        if (escape || (keys & (MK_RBUTTON | MK_MBUTTON))) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ~DropSource() override = default;
};

}  // namespace

DWORD dragText(const std::wstring& text, DWORD allowed)
{
    IDataObject* data = makeTextDataObject(text);
    IDropSource* source = new DropSource;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT done = DoDragDrop(data, source, allowed, &effect);
    source->Release();
    data->Release();
    // Only a drop the target took says what it did; a cancelled drag did nothing.
    if (done != DRAGDROP_S_DROP) return DROPEFFECT_NONE;
    // Masked, so an effect the source did not offer never reaches the caller.
    return effect & allowed;
}

}  // namespace formrt::win32
