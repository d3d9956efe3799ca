/*
 * Carries text to and from OLE data transfer. For text going out, a data object keeps the string
 * as UTF-16 and as ANSI and gives the receiver its own global memory copy for each request. For
 * text coming in, the source is asked which text format it offers, Unicode first, and the
 * characters are copied out before the medium is released. dataOf wraps that reading in two
 * callbacks and turns CR LF into line feeds; the opposite conversion, withCrLf, is a separate
 * step, as the data object stores its text as given.
 */
#include "ole_data.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "com_object.h"
#include "runtime_keys.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

constexpr FORMATETC formatOf(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Best first, the order in which the enumerator lists them: ANSI may lose characters. The list and
// isOffered must name the same formats.
const FORMATETC textFormats[] = {formatOf(CF_UNICODETEXT), formatOf(CF_TEXT)};

bool isOffered(const FORMATETC& f)
{
    // tymed is a set of bits: a target that accepts TYMED_HGLOBAL | TYMED_ISTREAM is served too,
    // with global memory.
    return (f.cfFormat == CF_UNICODETEXT || f.cfFormat == CF_TEXT) && (f.tymed & TYMED_HGLOBAL) &&
           f.dwAspect == DVASPECT_CONTENT;
}

// Global memory holding `bytes`; null when the system has none to give.
HGLOBAL globalCopy(const void* bytes, std::size_t size)
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void* at = GlobalLock(memory);
    if (!at) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(at, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

std::string ansiOf(const std::wstring& text)
{
    if (text.empty()) return {};
    // The first call measures and the second fills. The count is in bytes, which a double-byte
    // code page can make larger than the number of characters, and has no NUL because the length
    // is passed explicitly.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring fromAnsi(const char* bytes, std::size_t size)
{
    if (size == 0) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes, int(size), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes, int(size), out.data(), n);
    return out;
}

class TextDataObject : public ComObject<IDataObject, IID_IDataObject> {
public:
    explicit TextDataObject(const std::wstring& text) : wide_(text), ansi_(ansiOf(text)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium) return E_INVALIDARG;
        if (!isOffered(*format)) return DV_E_FORMATETC;
        // Each with its terminating NUL, as the clipboard's text formats are.
        const HGLOBAL memory = format->cfFormat == CF_UNICODETEXT
                                   ? globalCopy(wide_.c_str(), (wide_.size() + 1) * sizeof(wchar_t))
                                   : globalCopy(ansi_.c_str(), ansi_.size() + 1);
        if (!memory) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object the receiver owns the memory and frees it through
        // ReleaseStgMedium, so each call must hand out a new block.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format) return E_INVALIDARG;
        return isOffered(*format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The text does not depend on a target device, and the caller may read ptd even when told
        // the format is the same.
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (!formats) return E_POINTER;
        *formats = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        // shell32 is found when a drop target first asks: imported, it and the libraries it
        // needs would load into every program at its start (0.9 MiB under Wine).
        using Make = HRESULT(WINAPI*)(UINT, const FORMATETC*, IEnumFORMATETC**);
        // Looked up once, and a failure is kept as well. The library is never freed, since the
        // pointer is used by later calls.
        static const auto make = [] {
            const HMODULE shell = LoadLibraryW(L"shell32.dll");
            return shell ? reinterpret_cast<Make>(reinterpret_cast<void*>(GetProcAddress(shell, "SHCreateStdEnumFmtEtc")))
                         : nullptr;
        }();
        if (!make) return E_OUTOFMEMORY;
        return make(UINT(std::size(textFormats)), textFormats, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private, so that no outside code can put one on the stack or delete it past its reference
    // count.
    ~TextDataObject() override = default;

    const std::wstring wide_;
    const std::string ansi_;
};

bool offers(IDataObject& data, CLIPFORMAT format)
{
    FORMATETC f = formatOf(format);
    // Only S_OK is a yes: S_FALSE is a success code too, so SUCCEEDED would accept it.
    return data.QueryGetData(&f) == S_OK;
}

// The text of one format, up to its first NUL and never past the memory handed over.
std::optional<std::wstring> read(IDataObject& data, CLIPFORMAT format)
{
    FORMATETC f = formatOf(format);
    STGMEDIUM medium{};
    if (FAILED(data.GetData(&f, &medium))) return std::nullopt;
    std::optional<std::wstring> text;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        // Memory of 0 bytes, which cannot be locked, is empty text.
        if (size == 0) {
            text.emplace();
        } else if (const void* at = GlobalLock(medium.hGlobal)) {
            if (format == CF_UNICODETEXT) {
                const auto* chars = static_cast<const wchar_t*>(at);
                // Whole characters only: 7 bytes give 3. The block may be larger than the text, so
                // the first NUL ends it, or the block's end where there is none.
                const std::size_t most = size / sizeof(wchar_t);
                text = std::wstring(chars, std::find(chars, chars + most, L'\0'));
            } else {
                const auto* bytes = static_cast<const char*>(at);
                text = fromAnsi(bytes, std::size_t(std::find(bytes, bytes + size, '\0') - bytes));
            }
            GlobalUnlock(medium.hGlobal);
        }
    }
    // Also releases a medium of another kind, for which the result stays nullopt; the text is
    // already a copy here.
    ReleaseStgMedium(&medium);
    return text;
}

}  // namespace

IDataObject* makeTextDataObject(const std::wstring& text) { return new TextDataObject(text); }

bool offersText(IDataObject& data) { return offers(data, CF_UNICODETEXT) || offers(data, CF_TEXT); }

std::optional<std::wstring> textOf(IDataObject& data)
{
    // The offer decides, not the read: if the offered Unicode text cannot be fetched, the result
    // is nullopt and ANSI is not tried.
    if (offers(data, CF_UNICODETEXT)) return read(data, CF_UNICODETEXT);
    if (offers(data, CF_TEXT)) return read(data, CF_TEXT);
    return std::nullopt;
}

DataObject dataOf(IDataObject* data)
{
    // The callbacks keep the bare pointer and take no reference, so the source must outlive their
    // use. The second does not test for null and relies on the first having said yes.
    return DataObject::offered(
        runtime, [data](Long format) { return data && format == ClipboardFormats::Text && offersText(*data); },
        [data](Long) -> std::optional<String> {
            auto text = textOf(*data);
            if (!text) return std::nullopt;
            return withLineFeeds(narrow(*text));
        });
}

// A CR, an LF or the pair each become one CR LF, so text already in that form is unchanged:
// "a\rb\n\r\nc" becomes "a\r\nb\r\n\r\nc".
std::wstring withCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Drops a CR only when an LF follows; a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
String withLineFeeds(const String& text)
{
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace formrt::win32
