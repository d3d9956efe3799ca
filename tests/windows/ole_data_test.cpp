// The text in OLE's data objects without a display: what a text box's drag offers, and what
// a drop reads from another program's object, CF_TEXT in the ANSI code page among it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ole_data.h"
#include "runtime_keys.h"

using namespace formrt;
using namespace formrt::win32;

namespace {

// Builds a request for a format's whole content (DVASPECT_CONTENT, index -1) with no particular
// target device. The medium defaults to global memory, and passing another one lets a test check
// that it is turned down.
FORMATETC formatOf(CLIPFORMAT f, DWORD tymed = TYMED_HGLOBAL) { return {f, nullptr, DVASPECT_CONTENT, -1, tymed}; }

// The bytes an object hands over for a format, or nothing when it refuses.
std::optional<std::vector<char>> bytesOf(IDataObject& d, CLIPFORMAT f)
{
    FORMATETC e = formatOf(f);
    STGMEDIUM m{};
    if (d.GetData(&e, &m) != S_OK) return std::nullopt;
    // From here the medium belongs to this function. The bytes are copied out while the block is
    // locked, and only then does ReleaseStgMedium give it back, so the result doesn't depend on
    // the object or its memory.
    EXPECT_EQ(m.tymed, DWORD(TYMED_HGLOBAL));
    const auto* at = static_cast<const char*>(GlobalLock(m.hGlobal));
    // The size comes from the block itself, so a terminating NUL is part of the result and the
    // tests can check for it.
    std::vector<char> bytes(at, at + GlobalSize(m.hGlobal));
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    return bytes;
}

// Copies raw memory into the same type that bytesOf returns, so that expected and received data
// compare byte for byte. The caller counts the NUL if it wants one, as sizeof on an array does.
std::vector<char> bytes(const void* at, std::size_t size)
{
    const auto* b = static_cast<const char*>(at);
    return {b, b + size};
}

// Another program's object: one format, holding `data`, or failing GetData when unreadable.
class Offer : public IDataObject {
public:
    Offer(CLIPFORMAT format, std::vector<char> data, bool readable = true)
        : format_(format), data_(std::move(data)), readable_(readable)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constants because the tests keep an Offer on the stack: releasing it must
    // never delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override
    {
        // Counted before any check, so refused and failing requests count as reads too.
        ++reads;
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        if (!readable_) return E_FAIL;
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, data_.size());
        // An empty block has no memory to lock or copy into, so the copy is left out for it.
        if (!data_.empty()) std::memcpy(GlobalLock(m->hGlobal), data_.data(), data_.size());
        GlobalUnlock(m->hGlobal);
        // With no releasing object named, whoever receives the medium frees the memory through
        // ReleaseStgMedium.
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override
    {
        // tymed is a set of bits, so a caller that accepts several media still matches as long as
        // global memory is among them.
        return f->cfFormat == format_ && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    int reads = 0;

private:
    CLIPFORMAT format_;
    std::vector<char> data_;
    bool readable_;
};

std::vector<char> wide(const wchar_t* text, std::size_t chars) { return bytes(text, chars * sizeof(wchar_t)); }

}  // namespace

TEST(OleTextData, ADragOffersItsTextAsUnicodeAndAnsiTextInGlobalMemory)
{
    IDataObject* d = makeTextDataObject(L"Привет,\r\nмир");
    for (CLIPFORMAT f : {CF_UNICODETEXT, CF_TEXT}) {
        FORMATETC e = formatOf(f);
        EXPECT_EQ(d->QueryGetData(&e), S_OK) << f;
        FORMATETC stream = formatOf(f, TYMED_ISTREAM);
        EXPECT_NE(d->QueryGetData(&stream), S_OK) << "global memory only";
    }
    for (CLIPFORMAT f : {CF_BITMAP, CF_HDROP, CF_OEMTEXT}) {
        FORMATETC e = formatOf(f);
        EXPECT_NE(d->QueryGetData(&e), S_OK) << f;
        EXPECT_FALSE(bytesOf(*d, f)) << f;
    }
    // The formats it lists are the two it gives.
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(d->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    std::vector<CLIPFORMAT> listed;
    FORMATETC e{};
    while (formats->Next(1, &e, nullptr) == S_OK) listed.push_back(e.cfFormat);
    formats->Release();
    // Comparing vectors checks the order as well: Unicode has to be listed ahead of the ANSI text.
    EXPECT_EQ(listed, (std::vector<CLIPFORMAT>{CF_UNICODETEXT, CF_TEXT}));

    const wchar_t expected[] = L"Привет,\r\nмир";  // with its NUL
    EXPECT_EQ(bytesOf(*d, CF_UNICODETEXT), bytes(expected, sizeof expected));
    // A count of zero shows that the caller held the only reference left, so neither the
    // enumerator nor the reads above kept one.
    EXPECT_EQ(d->Release(), 0u);
}

TEST(OleTextData, AnsiTextIsInTheSystemsCodePage)
{
    if (GetACP() != 1252) GTEST_SKIP() << "the known answer is Western European's, code page 1252; this has " << GetACP();
    IDataObject* d = makeTextDataObject(L"caf\u00e9 \u20ac\r\n\u0416");
    // é is E9 and € 80 in 1252; Ж, which it has not, becomes '?'.
    const char expected[] = "caf\xe9 \x80\r\n?";
    EXPECT_EQ(bytesOf(*d, CF_TEXT), bytes(expected, sizeof expected));
    d->Release();

    // The way back through the same code page: é and € return, while the '?' stays, since the
    // original letter was lost on the way out.
    Offer ansi(CF_TEXT, bytes(expected, sizeof expected));
    EXPECT_EQ(textOf(ansi), std::wstring(L"caf\u00e9 \u20ac\r\n?"));
}

TEST(OleTextData, ADropReadsTextUpToItsFirstNul)
{
    // An absent `text` means the object offers no text at all, which is different from offering an
    // empty string.
    struct Case {
        const char* what;
        CLIPFORMAT format;
        std::vector<char> data;
        std::optional<std::wstring> text;
    };
    // The counts are in characters and decide whether a NUL is included: "abc", NUL, "junk" and
    // the closing NUL make 9, while 4 for "abcd" leaves its NUL out.
    const Case cases[] = {
        {"unicode", CF_UNICODETEXT, wide(L"abc\0junk", 9), L"abc"},
        {"ansi", CF_TEXT, bytes("abc\0junk", 9), L"abc"},
        {"no NUL: as far as the memory goes", CF_UNICODETEXT, wide(L"abcd", 4), L"abcd"},
        {"ansi without a NUL", CF_TEXT, bytes("ab", 2), L"ab"},
        {"empty text is text", CF_UNICODETEXT, wide(L"", 1), L""},
        {"no bytes at all", CF_TEXT, {}, L""},
        {"not text", CF_BITMAP, bytes("x", 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Offer offer(c.format, c.data);
        // The offer is judged by format alone and must agree with whether a text is then read.
        EXPECT_EQ(offersText(offer), c.text.has_value());
        EXPECT_EQ(textOf(offer), c.text);
    }
}

TEST(OleTextData, TextThatNeverComesIsNoTextAndFailsTheDrop)
{
    Offer unreadable(CF_UNICODETEXT, wide(L"x", 2), false);
    EXPECT_TRUE(offersText(unreadable)) << "it says it has text";
    EXPECT_FALSE(textOf(unreadable));

    // The format shows up from the offer alone, so the failure appears only when receive asks for
    // the data.
    DataObject failed = dataOf(&unreadable);
    EXPECT_TRUE(failed.hasFormat(ClipboardFormats::Text));
    EXPECT_FALSE(failed.receive(runtime, ClipboardFormats::Text));

    // Ten characters, counting each carriage return and line feed, plus the NUL make 11.
    Offer text(CF_UNICODETEXT, wide(L"one\r\ntwo\r\n", 11));
    DataObject dropped = dataOf(&text);
    EXPECT_EQ(text.reads, 0) << "nothing is read before the drop";
    ASSERT_TRUE(dropped.receive(runtime, ClipboardFormats::Text));
    EXPECT_EQ(dropped.GetData(Long(1)), Value("one\ntwo\n")) << "line feeds, as on every platform";
    // Still one read after both receive and GetData: the text fetched by receive is the one handed
    // out.
    EXPECT_EQ(text.reads, 1);
    EXPECT_FALSE(dataOf(nullptr).hasFormat(ClipboardFormats::Text));
}
