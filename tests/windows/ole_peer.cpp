// The tests' own OLE drag source and drop target, another program beside the one under test:
//   ole_peer source FILE unicode|ansi|unreadable
//       drags the UTF-8 text of FILE from a press in its window: as CF_UNICODETEXT, as
//       CF_TEXT in the ANSI code page, or offered as CF_UNICODETEXT whose data never comes
//       (GetData fails). At the end of each drag it prints "end: none|copy|move".
//   ole_peer target copy|move|keys take|refuse
//       takes drags of text: over it, it asks for a copy, a move, or what the keys say
//       (Ctrl a copy, else a move); at the drop it reads the text and prints "took: TEXT",
//       or refuses it unread and prints "refused".
// Its window, "ole peer", stands 20 pixels from the screen's right edge, 300 from its top.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Converts in two passes: the first call, with no buffer, only measures, and the second fills a
// string of that size. Passing the length explicitly keeps a NUL out of the count, so a lone é
// (one unit) gives n = 2. Empty input returns early because the API treats a length of zero as an
// error.
std::string utf8(const std::wstring& w)
{
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The reverse of utf8, for whichever code page is given, with the same measuring pass and the same
// early return for empty input.
std::wstring fromCodePage(UINT page, const std::string& s)
{
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(page, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(page, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

// Flushes after each line, because stdout into a pipe is buffered and a waiting reader would
// otherwise not see the line while this program keeps running.
void say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Compares the whole value, so a combination such as copy and move together is "other".
const char* effectName(DWORD e)
{
    return e == DROPEFFECT_COPY ? "copy" : e == DROPEFFECT_MOVE ? "move" : e == DROPEFFECT_NONE ? "none" : "other";
}

// Reference counting shared by the three OLE objects below. The count starts at 1 for whoever
// called new, and the object deletes itself when it reaches 0, so these objects must live on the
// heap and be let go through Release.
template <class I>
class Com : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(I))) {
            *object = static_cast<I*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Virtual because Release deletes through this base: the derived object's strings must be
    // destroyed too.
    virtual ~Com() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// The dragged text in a single format, its bytes fixed at construction. An unreadable one still
// answers QueryGetData with S_OK, so a target sees text on offer and learns of the failure only
// from GetData.
class Data : public Com<IDataObject> {
public:
    Data(CLIPFORMAT format, std::string bytes, bool readable)
        : format_{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, bytes_(std::move(bytes)), readable_(readable)
    {
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override
    {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        if (!readable_) return E_FAIL;
        // Each request gets a fresh block, which the receiver owns because pUnkForRelease is null.
        // main always includes the terminating NUL in the bytes, so the size is never zero.
        const HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
        std::memcpy(GlobalLock(g), bytes_.data(), bytes_.size());
        GlobalUnlock(g);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = g;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override
    {
        return f && f->cfFormat == format_.cfFormat && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** e) override
    {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        return SHCreateStdEnumFmtEtc(1, &format_, e);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    FORMATETC format_;
    std::string bytes_;
    bool readable_;
};

// Steers a drag started with the left button. It keeps no state: OLE calls it during DoDragDrop
// with the current keys.
class Source : public Com<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is tested first, so it cancels even if the button comes up at the same moment.
        if (escape) return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Answers a drag over the window by the command line's action. The effect parameter comes in as
// what the source allows and goes out as what this target chooses, so it must be read before it is
// overwritten.
class Target : public Com<IDropTarget> {
public:
    Target(std::string action, bool takes) : action_(std::move(action)), takes_(takes) {}
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override
    {
        *effect = answer(keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL, DWORD* effect) override
    {
        *effect = answer(keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override
    {
        // Worked out before the effect is reset. The reset to none then stands for a refusal or a
        // failed read, and the answer is put back only once the text is in hand.
        const DWORD asked = answer(keys, *effect);
        *effect = DROPEFFECT_NONE;
        if (!takes_) {
            say("refused");
            return S_OK;
        }
        FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (FAILED(data->GetData(&f, &m))) {
            say("no text");
            return S_OK;
        }
        const auto* chars = static_cast<const wchar_t*>(GlobalLock(m.hGlobal));
        // Limits the search for a NUL to the block, in characters rather than bytes: 10 bytes are
        // 5 characters, and if the fourth is NUL, three are kept.
        const std::size_t most = GlobalSize(m.hGlobal) / sizeof(wchar_t);
        std::wstring text(chars, std::find(chars, chars + most, L'\0'));
        GlobalUnlock(m.hGlobal);
        ReleaseStgMedium(&m);
        say("took: " + utf8(text));
        *effect = asked;
        return S_OK;
    }

private:
    // Masks the wish with what the source allows. With "keys" and Ctrl held it wants a copy, so a
    // source that allows only a move gets 1 & 2 = 0, which is DROPEFFECT_NONE.
    DWORD answer(DWORD keys, DWORD allowed) const
    {
        DWORD wanted = action_ == "copy" ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        if (action_ == "keys" && (keys & MK_CONTROL)) wanted = DROPEFFECT_COPY;
        return allowed & wanted;
    }
    std::string action_;
    bool takes_;
};

// Set only in the source role, where main holds its reference until the end. Null also tells proc
// to ignore presses.
Data* offered = nullptr;

LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        if (offered) {
            auto* source = new Source;
            DWORD effect = DROPEFFECT_NONE;
            // Runs its own modal loop and returns only when the drag is over, so the line printed
            // below marks its end.
            const HRESULT done = DoDragDrop(offered, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
            source->Release();
            // The effect counts only after a real drop. A cancelled drag is reported as "none"
            // whatever the last target answered.
            say(std::string("end: ") + effectName(done == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE));
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(w, message, wp, lp);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ole_peer source FILE unicode|ansi|unreadable | target copy|move|keys take|refuse\n");
        return 2;
    }
    // OLE has to be initialized on this thread before DoDragDrop or RegisterDragDrop can work. The
    // same thread then runs the message loop.
    OleInitialize(nullptr);
    const std::string role = argv[1];
    Target* target = nullptr;
    if (role == "source") {
        // Binary mode keeps the file's line endings exactly as they are, since text mode would
        // turn each CR LF into a single LF.
        std::ifstream in(argv[2], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::wstring wide = fromCodePage(CP_UTF8, text);
        const std::string mode = argv[3];
        if (mode == "ansi") {
            // Measures first, then converts. Characters the ANSI code page lacks are replaced by a
            // substitute, so the receiver may see a different text from the file's.
            std::string ansi(std::size_t(WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0,
                                                             nullptr, nullptr)),
                             '\0');
            WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), int(ansi.size()), nullptr,
                                nullptr);
            // The explicit lengths above leave out the NUL, so it is added here. An empty file
            // therefore still offers one byte.
            offered = new Data(CF_TEXT, ansi + '\0', true);
        } else {
            // Takes the terminator that c_str guarantees along with the text: "ab" becomes 3
            // units, 6 bytes.
            std::string bytes(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
            offered = new Data(CF_UNICODETEXT, bytes, mode != "unreadable");
        }
    } else {
        // Any role other than "source" ends up here, and any last word other than "take" refuses.
        target = new Target(argv[2], std::string(argv[3]) == "take");
    }
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = L"ole peer";
    RegisterClassW(&c);
    // Right of where the program's window stands at every scale.
    const HWND w = CreateWindowExW(0, L"ole peer", L"ole peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   GetSystemMetrics(SM_CXSCREEN) - 260, 300, 240, 160, nullptr, nullptr, c.hInstance,
                                   nullptr);
    // Needs the window to exist. OLE takes its own reference to the target, separate from the one
    // main releases at the end.
    if (target) RegisterDragDrop(w, target);
    MSG m;
    // Stops on WM_QUIT, which returns 0, and on an error, which returns -1. A plain truth test
    // would go on looping on the error.
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (target) {
        RevokeDragDrop(w);
        target->Release();
    }
    // Released before OLE is shut down on the next line, which has to come after the last use of
    // its objects.
    if (offered) offered->Release();
    OleUninitialize();
    return 0;
}
