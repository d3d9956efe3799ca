#include "ole_drag.h"

#include <atomic>

#include "ole_data.h"

namespace formrt::win32 {

namespace {

class DropSource : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape || (keys & (MK_RBUTTON | MK_MBUTTON))) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    virtual ~DropSource() = default;
    std::atomic<ULONG> references_{1};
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
    return effect & allowed;
}

}  // namespace formrt::win32
