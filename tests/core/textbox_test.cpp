// The data object and the text box without a display: formats, the OLE drag and drop
// decisions, and errors raised in the OLE handlers.
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// Drives DataObject and TextBox with no toolkit behind them, by calling what a toolkit would call:
// beginOLEDrag, acceptsDrop, dragEffect, drop and userEdited. BoxForm supplies a form with one
// text box and collects its failure reports, while textOffer and otherOffer make the data that is
// dragged. Errors show in two ways: one raised by a direct call reaches errorOf, which returns its
// code, and one raised inside an OLE handler goes to the form's reports and ends the form. An
// ended form starts no drag and takes no drop, so tests make a new one where needed.
template <class Action>
std::optional<ErrorCode> errorOf(Action&& action)
{
    try {
        action();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    // No value stands for no RuntimeError. An empty optional never equals an error code, so a
    // check that expects an error fails when none was raised.
    return std::nullopt;
}

TEST(DataObject, KeepsTextUnderTheTextFormat)
{
    DataObject d;
    // Format 1 is text. It is set here as a Long and read below as an Integer and as the string
    // "1", so the number decides and not its type.
    d.SetData(String("Привет"), Long(1));
    EXPECT_EQ(d.GetData(Integer(1)), Value("Привет"));
    EXPECT_EQ(d.GetData(Value("1")), Value("Привет")) << "the format is a number in any form";
    d.SetData(Single(2.5f), Integer(1));
    EXPECT_EQ(d.GetData(Long(1)), Value("2.5")) << "a later SetData replaces; text is kept as text";
    d.SetData(Value(), Long(1));
    EXPECT_EQ(d.GetData(Long(1)), Value("")) << "an empty value is the empty text";
}

TEST(DataObject, FormatsItDoesNotHoldOrKnowAreErrors)
{
    DataObject empty;
    EXPECT_EQ(errorOf([&] { empty.GetData(Long(1)); }), ErrorCode::InvalidArgument);
    EXPECT_FALSE(empty.text());
    // A new object for each format, so that nothing kept from one round can hide a failure in the
    // next.
    for (const Value& format : {Value(Long(2)), Value(Long(0)), Value(Long(-1)), Value(Long(15))}) {
        DataObject d;
        EXPECT_EQ(errorOf([&] { d.SetData(String("x"), format); }), ErrorCode::InvalidArgument);
        EXPECT_EQ(errorOf([&] { d.GetData(format); }), ErrorCode::InvalidArgument);
        EXPECT_FALSE(d.hasFormat(ClipboardFormats::Text)) << "a failed SetData keeps nothing";
    }
    DataObject d;
    // An empty format is an invalid argument, while the word "text" cannot be turned into a number
    // at all and is a type mismatch.
    EXPECT_EQ(errorOf([&] { d.SetData(String("x"), Value()); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(errorOf([&] { d.GetData(Value("text")); }), ErrorCode::TypeMismatch);
}

TEST(DataObject, OfferedDataIsReadOnlyWhenAskedFor)
{
    int reads = 0;
    // The first function says which formats the source has and the second fetches the data. The
    // counter shows when the second one runs.
    DataObject d = DataObject::offered(runtime, [](Long f) { return f == ClipboardFormats::Text; },
                                       [&](Long) { ++reads; return String("from elsewhere"); });
    // Asking whether a format is there must not fetch it, as the count of 0 on the next line
    // confirms.
    EXPECT_TRUE(d.hasFormat(ClipboardFormats::Text));
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(d.GetData(Long(1)), Value("from elsewhere"));
    EXPECT_EQ(reads, 1);
    d.SetData(String("own"), Long(1));
    EXPECT_EQ(d.GetData(Long(1)), Value("own")) << "what the object was given comes first";

    DataObject none = DataObject::offered(runtime, [](Long) { return false; }, [&](Long) { ++reads; return String(); });
    EXPECT_EQ(errorOf([&] { none.GetData(Long(1)); }), ErrorCode::InvalidArgument);
    // The count also shows that reading "own" above did not go back to the source.
    EXPECT_EQ(reads, 1) << "data that is not offered is never read";
}

TEST(DataObject, DataThatNeverCameIsNotEmptyText)
{
    struct Case {
        const char* what;
        // An empty string means that data of 0 bytes came; no value means that nothing came. The
        // two must not be taken for each other.
        std::optional<String> read;
    };
    const Case cases[] = {{"text", String("abc")}, {"0 bytes", String()}, {"nothing came", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int reads = 0;
        DataObject d = DataObject::offered(runtime, [](Long f) { return f == ClipboardFormats::Text; },
                                           [&](Long) { ++reads; return c.read; });
        // True for 0 bytes as well, because receive tells whether data arrived and not whether it
        // has content.
        EXPECT_EQ(d.receive(runtime, ClipboardFormats::Text), c.read.has_value());
        EXPECT_TRUE(d.hasFormat(ClipboardFormats::Text)) << "it was offered all the same";
        if (c.read) {
            EXPECT_EQ(d.GetData(Long(1)), Value(*c.read));
            EXPECT_EQ(d.text(), c.read);
            // One read serves receive, GetData and text() together.
            EXPECT_EQ(reads, 1) << "received data is kept, not read again";
        } else {
            EXPECT_EQ(errorOf([&] { d.GetData(Long(1)); }), ErrorCode::InvalidArgument);
        }
    }
    DataObject none = DataObject::offered(runtime, [](Long) { return false; }, [](Long) { return String("x"); });
    EXPECT_FALSE(none.receive(runtime, ClipboardFormats::Text)) << "what is not offered is not received";
}

// What GetData hands out shares the object's text, and keeps it when the object is given
// another; what SetData is given is kept as it was given.
TEST(DataObject, AValueHandedOutKeepsItsTextWhenTheObjectChanges)
{
    // 1 << 20 is 1048576 characters, far more than a string keeps inside itself, so the address of
    // its data tells whether two holders share one text.
    const String big(1 << 20, 'g');
    DataObject d;
    Value given = big;
    d.SetData(given, Long(1));
    given = Value("changed");
    const Value got = d.GetData(Long(1));
    // Compared with EXPECT_TRUE so that a failure does not print two texts of a megabyte.
    EXPECT_TRUE(got.toString() == big) << "the value given changed after SetData";
    EXPECT_EQ(d.GetData(Long(1)).text().get().data(), got.text().get().data()) << "shared, not copied";
    d.SetData(String("new"), Long(1));
    EXPECT_TRUE(got.toString() == big);
    EXPECT_EQ(d.GetData(Long(1)), Value("new"));
}

// The base class builds the controls from the design before Box is bound, so the lookup by name
// finds the text box. Errors that the form reports from handlers collect in reports.
class BoxForm : public Form {
public:
    BoxForm() : Form(designed()), Box(control<TextBox>("Box"))
    {
        onFailure(runtime, [this](const String& r) { reports.push_back(r); });
    }
    static FormDesign designed()
    {
        ControlDesign box{"Box", ControlKind::TextBox, {}, "designed", 100, 100, 1000, 1000};
        // Needed for the form to be built at all: a single-line box is refused with
        // InvalidArgument.
        box.multiLine = true;
        FormDesign d;
        d.controls = {box};
        return d;
    }
    TextBox& Box;
    std::vector<String> reports;
};

TEST(TextBox, StartsWithItsDesignAndTheDefaultModes)
{
    BoxForm f;
    EXPECT_EQ(f.Box.Text.get(), "designed");
    EXPECT_EQ(String(f.Box.SelText), "") << "nothing is selected without a user";
    EXPECT_EQ(f.Box.OLEDragMode.get(), OLEDragModes::Manual);
    EXPECT_EQ(f.Box.OLEDropMode.get(), OLEDropModes::None);
    EXPECT_EQ(f.Box.value(), Value("designed")) << "the default member is Text";
    f.Box["Text"] = String("by name");
    EXPECT_EQ(f.Box.Text.get(), "by name");
    // SelText can be read as a property, but it is not among the members that can be set by name.
    EXPECT_EQ(errorOf([&] { f.Box["SelText"] = String("x"); }), ErrorCode::NoSuchMember);

    FormDesign single = BoxForm::designed();
    single.controls[0].multiLine = false;
    EXPECT_EQ(errorOf([&] { Form form(single); }), ErrorCode::InvalidArgument)
        << "only multi-line boxes are built";
}

TEST(TextBox, ModesOutsideTheirRangeAreErrors)
{
    BoxForm f;
    // The drag mode takes 0 and 1, the drop mode 0 to 2; the values tried lie just outside on both
    // sides, and 100 well beyond.
    for (Integer v : {-1, 2, 100}) EXPECT_EQ(errorOf([&] { f.Box.OLEDragMode = v; }), ErrorCode::InvalidPropertyValue);
    for (Integer v : {-1, 3}) EXPECT_EQ(errorOf([&] { f.Box.OLEDropMode = v; }), ErrorCode::InvalidPropertyValue);
    f.Box.OLEDragMode = 1;
    f.Box.OLEDropMode = 2;
    EXPECT_EQ(errorOf([&] { f.Box.OLEDropMode = 9; }), ErrorCode::InvalidPropertyValue);
    EXPECT_EQ(f.Box.OLEDragMode.get(), 1);
    EXPECT_EQ(f.Box.OLEDropMode.get(), 2) << "a refused value leaves the mode";
}

TEST(TextBox, AnAutomaticDragOffersTheSelectionUnlessTheHandlerSaysOtherwise)
{
    BoxForm f;
    int raised = 0;
    EXPECT_FALSE(f.Box.beginOLEDrag(runtime, "sel")) << "a manual box starts no drag by itself";
    // With the mode still manual the handler must not even be raised, which the count of 0 checks.
    f.Box.OLEStartDrag = [&](DataObject&, Long&) { ++raised; };
    EXPECT_FALSE(f.Box.beginOLEDrag(runtime, "sel"));
    EXPECT_EQ(raised, 0);

    f.Box.OLEDragMode = 1;
    auto offer = f.Box.beginOLEDrag(runtime, "sel");
    ASSERT_TRUE(offer);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(offer->text, "sel");
    // With no say from a handler both effects are allowed: 1 for copy and 2 for move, 3 together.
    EXPECT_EQ(offer->allowedEffects, DropEffects::Copy | DropEffects::Move);

    // The handler replaces the selection and asks for 1 | 4 = 5. Only copy and move are known, so
    // 5 & 3 leaves 1, a copy.
    f.Box.OLEStartDrag = [](DataObject& Data, Long& AllowedEffects) {
        Data.SetData(String("other"), Long(1));
        AllowedEffects = 1 | 4;
    };
    offer = f.Box.beginOLEDrag(runtime, "sel");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->text, "other");
    EXPECT_EQ(offer->allowedEffects, DropEffects::Copy) << "effects the runtime does not know are dropped";

    f.Box.OLEStartDrag = [](DataObject&, Long& AllowedEffects) { AllowedEffects = 0; };
    EXPECT_FALSE(f.Box.beginOLEDrag(runtime, "sel")) << "no effect allowed: no drag";
    EXPECT_TRUE(f.reports.empty());
}

TEST(TextBox, AnErrorInOLEStartDragIsReportedAndNoDragStarts)
{
    BoxForm f;
    f.Box.OLEDragMode = 1;
    bool after = false;
    f.Box.OLEStartDrag = [&](DataObject& Data, Long&) {
        // Raises the error, since format 2 is not supported; the line after it must not run.
        Data.GetData(Long(2));
        after = true;
    };
    EXPECT_FALSE(f.Box.beginOLEDrag(runtime, "sel"));
    EXPECT_FALSE(after) << "the rest of the handler is abandoned";
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0], "runtime error 5: clipboard format 2 is not supported");
    EXPECT_TRUE(f.ended());
    // The handler is taken away so that only the ended form can be the reason for the second
    // refusal.
    f.Box.OLEStartDrag = {};
    EXPECT_FALSE(f.Box.beginOLEDrag(runtime, "sel")) << "an ended form starts nothing";
}

// The text is captured by value because the object returned calls the function later, when the
// parameter is gone.
DataObject textOffer(String text)
{
    return DataObject::offered(runtime, [](Long f) { return f == ClipboardFormats::Text; },
                               [text](Long) { return text; });
}

// Stands for a drag that carries something other than text: it offers no format at all.
DataObject otherOffer()
{
    return DataObject::offered(runtime, [](Long) { return false; }, [](Long) { return String(); });
}

TEST(TextBox, WhatEachDropModeAccepts)
{
    BoxForm f;
    struct Case {
        Integer mode;
        bool text, other;
    };
    // Mode 0 takes nothing, 1 leaves the decision to the program and so takes all data, 2 takes
    // text only.
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.mode);
        f.Box.OLEDropMode = c.mode;
        EXPECT_EQ(f.Box.acceptsDrop(runtime, textOffer("t")), c.text);
        EXPECT_EQ(f.Box.acceptsDrop(runtime, otherOffer()), c.other);
    }
}

TEST(TextBox, ADragOverTheBoxAsksForACopyWithCtrlAloneAndAMoveOtherwise)
{
    BoxForm f;
    EXPECT_EQ(f.Box.dragEffect(runtime, textOffer("t"), 3, ShiftKeys::Ctrl), DropEffects::None) << "drop mode 0";
    f.Box.OLEDropMode = 2;
    EXPECT_EQ(f.Box.dragEffect(runtime, otherOffer(), 3, 0), DropEffects::None) << "automatic: no text";
    struct Case {
        Long allowed;
        Integer shift;
        Long effect;
    };
    // Effects are 1 for copy and 2 for move; key 2 is Ctrl. In {7, 2, 1} the unknown 4 falls away,
    // both effects remain and Ctrl picks the copy. In {6, 2, 2} only the move remains, so Ctrl
    // cannot turn it into a copy.
    const Case cases[] = {
        {3, 0, 2}, {3, 2, 1},  // no key moves, Ctrl alone copies
        {3, 1, 2}, {3, 3, 2}, {3, 6, 2}, {3, 4, 2}, {3, 7, 2},  // any other keys move
        {1, 0, 1}, {2, 2, 2},  // the one effect the source allows
        {0, 2, 0}, {4, 2, 0}, {4, 0, 0},  // nothing the runtime knows: no drop
        {7, 2, 1}, {6, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed << " " << c.shift);
        EXPECT_EQ(f.Box.dragEffect(runtime, textOffer("t"), c.allowed, c.shift), c.effect);
    }
    f.Box.OLEDropMode = 1;
    EXPECT_EQ(f.Box.dragEffect(runtime, otherOffer(), 3, 2), DropEffects::Copy) << "manual: any data";
}

TEST(TextBox, TheDropHandlerDecidesTheEffect)
{
    BoxForm f;
    f.Box.OLEDropMode = 2;
    // Not a possible effect, so a handler that never ran is noticed.
    Long seenEffect = -1;
    Long writes = 0;
    // The effect arrives holding the proposed one and leaves holding the handler's answer. The
    // answer is read from writes at each call, so every case sets its own.
    f.Box.OLEDragDrop = [&](DataObject& Data, Long& Effect, Integer, Integer, Single, Single) {
        f.Box.Text = Data.GetData(Integer(1)).toString();
        seenEffect = Effect;
        Effect = writes;
    };
    const Long both = DropEffects::Copy | DropEffects::Move;
    struct Case {
        Long allowed, proposed, written, reported, seen;
    };
    // In {1, 1, 2, 1, 1} the handler answers move, the source allows only copy, nothing is left in
    // common and the proposed copy is reported. In the last case the proposed 4 is neither effect,
    // so the handler sees 0, yet its own answer of 2 counts.
    const Case cases[] = {
        {both, 1, 2, 2, 1},  // the handler overrules the keys
        {both, 2, 1, 1, 2},
        {both, 2, 3, 1, 2},  // both named: copy, which loses nothing at the source
        {both, 2, 0, 0, 2},  // none: refused
        {1, 1, 2, 1, 1},     // the source allows no move: its own offer stands
        {2, 2, 1, 2, 2},
        {both, 4, 2, 2, 0},  // an offer of neither starts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed << " " << c.proposed << " " << c.written);
        DataObject data = textOffer("dropped");
        writes = c.written;
        // Reset for each case, so that finding "dropped" afterwards proves the handler ran this
        // time.
        f.Box.Text = "before";
        // The first two numbers are the effects the source allows and the one proposed.
        EXPECT_EQ(f.Box.drop(runtime, data, {c.allowed, c.proposed, 1, 0, 0, 0}), c.reported);
        EXPECT_EQ(seenEffect, c.seen);
        EXPECT_EQ(f.Box.Text.get(), "dropped");
    }
}

TEST(TextBox, ARefusedDropRaisesNothing)
{
    BoxForm f;
    int raised = 0;
    f.Box.OLEDragDrop = [&](DataObject&, Long&, Integer, Integer, Single, Single) { ++raised; };
    DataObject text = textOffer("t"), other = otherOffer();
    EXPECT_EQ(f.Box.drop(runtime, text, {3, 2, 1, 0, 0, 0}), DropEffects::None) << "drop mode 0";
    f.Box.OLEDropMode = 2;
    EXPECT_EQ(f.Box.drop(runtime, other, {3, 2, 1, 0, 0, 0}), DropEffects::None) << "automatic: no text, no drop";
    // Covers both refusals above: the box that takes no drops and the automatic box offered no
    // text.
    EXPECT_EQ(raised, 0);
    // Without a handler an automatic box takes the drop itself, with the effect offered; a
    // manual box does nothing with it and reports so, lest the source lose a moved text.
    f.Box.OLEDragDrop = {};
    EXPECT_EQ(f.Box.drop(runtime, text, {3, 1, 1, 0, 0, 0}), DropEffects::Copy);
    EXPECT_EQ(f.Box.drop(runtime, text, {3, 2, 1, 0, 0, 0}), DropEffects::Move);
    f.Box.OLEDropMode = 1;
    EXPECT_EQ(f.Box.drop(runtime, text, {3, 2, 1, 0, 0, 0}), DropEffects::None);
}

TEST(TextBox, ADropWhoseTextNeverCameChangesNothing)
{
    struct Case {
        const char* what;
        Integer mode;
        bool handled;
        std::optional<String> read;
        Long reported;
        const char* text;  // the box's text after the drop
    };
    // A move is proposed each time, so a reported 2 tells the source that it may delete its text.
    // When nothing came the answer must be 0, or that text would be lost.
    const Case cases[] = {
        {"automatic, handled: text", 2, true, String("abc"), 2, "abc"},
        {"automatic, handled: 0 bytes empty the box", 2, true, String(), 2, ""},
        {"automatic, handled: nothing came", 2, true, std::nullopt, 0, "before"},
        {"manual, handled: nothing came", 1, true, std::nullopt, 0, "before"},
        {"automatic, unhandled: text", 2, false, String("abc"), 2, "before"},  // no widget to put it in
        {"automatic, unhandled: nothing came", 2, false, std::nullopt, 0, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxForm f;
        f.Box.OLEDropMode = c.mode;
        int raised = 0;
        if (c.handled)
            f.Box.OLEDragDrop = [&](DataObject& Data, Long& Effect, Integer, Integer, Single, Single) {
                ++raised;
                f.Box.Text = Data.GetData(Integer(1)).toString();
                Effect = 2;
            };
        f.Box.Text = "before";
        DataObject data = DataObject::offered(runtime, [](Long fmt) { return fmt == ClipboardFormats::Text; },
                                              [&](Long) { return c.read; });
        EXPECT_EQ(f.Box.drop(runtime, data, {3, 2, 1, 0, 0, 0}), c.reported);
        // The handler runs only if the text has arrived, which means that the drop fetches the
        // data before raising the event.
        EXPECT_EQ(raised, c.handled && c.read ? 1 : 0);
        EXPECT_EQ(f.Box.Text.get(), c.text);
        // GetData would raise an error in the handler if it were called with nothing received, so
        // an empty list also shows that it was not.
        EXPECT_TRUE(f.reports.empty()) << "a failed drop is no error of the program";
        EXPECT_FALSE(f.ended());
    }
}

// A dropped text of many megabytes is held once, not once a holder: the box's Text shares
// the very bytes the drop read with the data object, and keeps them once the drop is over.
TEST(TextBox, ADroppedTextIsSharedWithTheBoxNotCopied)
{
    BoxForm f;
    f.Box.OLEDropMode = 2;
    const char* readAt = nullptr;
    DataObject data = DataObject::offered(runtime, [](Long fmt) { return fmt == ClipboardFormats::Text; },
                                          [&](Long) {
                                              String s(1 << 20, 'd');
                                              // The address is noted before the string is moved
                                              // out. Moving a string of this length hands over its
                                              // buffer, so the address stays valid for the checks
                                              // below.
                                              readAt = s.data();
                                              return std::optional<String>(std::move(s));
                                          });
    const char* inHandler = nullptr;
    Value again;
    f.Box.OLEDragDrop = [&](DataObject& Data, Long&, Integer, Integer, Single, Single) {
        // Assigned as a Value and not through toString, as the other handlers do it; the shared
        // bytes reach the box this way.
        f.Box.Text = Data.GetData(Integer(1));
        inHandler = f.Box.Text.get().data();
        again = Data.GetData(Integer(1));
    };
    EXPECT_EQ(f.Box.drop(runtime, data, {3, 2, 1, 0, 0, 0}), DropEffects::Move);
    ASSERT_NE(readAt, nullptr);
    EXPECT_EQ(inHandler, readAt);
    EXPECT_EQ(again.text().get().data(), readAt) << "asked again, the object hands out the same text";
    // The data object lets go of the text here, so the box and the value in again must keep the
    // bytes alive themselves.
    data = otherOffer();
    EXPECT_EQ(f.Box.Text.get().data(), readAt);
    EXPECT_TRUE(f.Box.Text.get() == String(1 << 20, 'd'));

    // The box now holds a new text, while again must still show the old one although the two
    // shared it.
    f.Box.userEdited(runtime, "typed");
    EXPECT_TRUE(again.toString() == String(1 << 20, 'd')) << "the user's edit changes no value handed out";
}

TEST(TextBox, AnErrorInOLEDragDropIsReportedAndTheDropRefused)
{
    BoxForm f;
    f.Box.OLEDropMode = 1;
    f.Box.OLEDragDrop = [&](DataObject& Data, Long& Effect, Integer, Integer, Single, Single) {
        // Set before the error on purpose: an effect already written must not survive a failed
        // handler, so the drop reports none and not a copy.
        Effect = 1;
        f.Box.Text = Data.GetData(Integer(1)).toString();
    };
    DataObject other = otherOffer();
    EXPECT_EQ(f.Box.drop(runtime, other, {3, 2, 1, 0, 0, 0}), DropEffects::None);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0], "runtime error 5: the data holds nothing in clipboard format 1");
    // The error came while the right-hand side was worked out, before the assignment, so the box
    // keeps its text.
    EXPECT_EQ(f.Box.Text.get(), "designed");
    DataObject text = textOffer("t");
    // Manual mode would otherwise accept this text, so the refusal comes from the form having
    // ended.
    EXPECT_FALSE(f.Box.acceptsDrop(runtime, text)) << "an ended form takes no drop";
}

}  // namespace
