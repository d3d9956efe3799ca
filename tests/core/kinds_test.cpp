// Every control kind builds as a single control and as a control array, and an array's
// Load copies its kind.
#include <gtest/gtest.h>

#include "formrt/formrt.h"

using namespace formrt;

namespace {

// Builds forms from a four-row design and looks each control up by name, as a single control or as
// an array. everyKind supplies the design, KindsForm forwards the lookups to Form, and
// loadsItsKind adds an element to an array and compares it with element 1. The last test passes
// kind number 99 instead and expects the form's construction to throw.
class KindsForm : public Form {
public:
    explicit KindsForm(FormDesign d) : Form(std::move(d)) {}
    template <class T>
    ControlArray<T>& arrayOf(const char* name) { return controlArray<T>(name); }
    template <class T>
    T& single(const char* name) { return control<T>(name); }
};

FormDesign everyKind(bool asArrays)
{
    // The index decides the shape: 1 makes each name an array holding element 1, nullopt a single
    // control.
    const std::optional<Integer> index = asArrays ? std::optional<Integer>(1) : std::nullopt;
    FormDesign d;
    d.controls = {{"L", ControlKind::Label, index, "l", 0, 0, 300, 200},
                  {"B", ControlKind::ListBox, index, "", 400, 0, 300, 200},
                  {"C", ControlKind::CommandButton, index, "c", 800, 0, 300, 200},
                  {"T", ControlKind::TextBox, index, "t", 1200, 0, 300, 200}};
    for (auto& c : d.controls) c.multiLine = true;
    return d;
}

template <class T>
void loadsItsKind(KindsForm& f, const char* name, ControlKind kind)
{
    SCOPED_TRACE(name);
    ControlArray<T>& a = f.arrayOf<T>(name);
    // The design supplies element 1 only, so 2 is a free index.
    T& copy = a.Load(2);
    EXPECT_EQ(copy.kind(), kind);
    EXPECT_EQ(copy.index(), Integer(2));
    // Left is 0, 400, 800 or 1200 by kind, so for all but the label a match cannot come from a
    // zero default.
    EXPECT_EQ(copy.Left.get(), a(1).Left.get());
    EXPECT_FALSE(copy.Visible) << "a loaded element starts hidden";
    EXPECT_EQ(&f.arrayOf<T>(name)(2), &copy);
}

}  // namespace

TEST(Kinds, EachKindIsASingleControl)
{
    KindsForm f(everyKind(false));
    EXPECT_EQ(f.single<Label>("L").Caption.get(), "l");
    EXPECT_EQ(f.single<ListBox>("B").ListCount.get(), 0);
    EXPECT_EQ(f.single<CommandButton>("C").Caption.get(), "c");
    EXPECT_EQ(f.single<TextBox>("T").Text.get(), "t");
}

TEST(Kinds, EachKindIsAControlArrayWhoseLoadCopiesIt)
{
    KindsForm f(everyKind(true));
    loadsItsKind<Label>(f, "L", ControlKind::Label);
    loadsItsKind<ListBox>(f, "B", ControlKind::ListBox);
    loadsItsKind<CommandButton>(f, "C", ControlKind::CommandButton);
    loadsItsKind<TextBox>(f, "T", ControlKind::TextBox);
    // Reads the element that loadsItsKind loaded into this same form, so it has to come after that
    // call.
    EXPECT_EQ(f.arrayOf<CommandButton>("C")(2).Caption.get(), "c");
}

TEST(Kinds, AKindWithoutAnEntryIsARuntimeErrorNamingTheRow)
{
    for (std::optional<Integer> index : {std::optional<Integer>(), std::optional<Integer>(1)}) {
        FormDesign d;
        d.controls = {{"Odd", static_cast<ControlKind>(99), index, "", 0, 0, 10, 10}};
        try {
            KindsForm f(d);
            // Records the failure without leaving the test, so the array case is still tried after
            // the single one.
            ADD_FAILURE() << "built";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
            EXPECT_NE(String(e.what()).find("'Odd'"), String::npos) << e.what();
        }
    }
}
