// Every control kind of formrt/kinds.h builds as a single control and as a control array,
// and an array's Load copies its kind and each property its declaration copies.
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// Each kind in FORMRT_KINDS is put on one form under its own name, then found again by that name
// and checked as its C++ type. The same list is expanded for the design and for the checks, so a
// kind added to it is built and tested with no change here. Load is tested from designs that hold
// element 1, which the test alters before asking for element 2. The remaining tests cover
// captions, properties changed at run time and a kind value outside the list.
class KindsForm : public Form {
public:
    explicit KindsForm(FormDesign d) : Form(std::move(d)) {}
    template <class T>
    ControlArray<T>& arrayOf(const char* name) { return controlArray<T>(name); }
    template <class T>
    T& single(const char* name) { return control<T>(name); }
};

// One row a kind, named after it, with its name for a caption.
FormDesign everyKind(bool asArrays)
{
    // An absent index designs a single control. Index 1 designs the first element of an array,
    // leaving 2 free for Load.
    const std::optional<Integer> index = asArrays ? std::optional<Integer>(1) : std::nullopt;
    FormDesign d;
    Single left = 0;
// The one token K serves as control name, enum value and caption. The increment runs in each row,
// so the controls stand at Left 400, 800 and so on, 100 apart at a width of 300.
#define FORMRT_ROW(K) d.controls.push_back({#K, ControlKind::K, index, #K, left += 400, 10, 300, 200});
    FORMRT_KINDS(FORMRT_ROW)
#undef FORMRT_ROW
    for (auto& c : d.controls) c.multiLine = true;
    return d;
}

template <class T>
void isItsKind(KindsForm& f, const char* name, ControlKind kind)
{
    SCOPED_TRACE(name);
    T& c = f.single<T>(name);
    EXPECT_EQ(c.kind(), kind);
    EXPECT_EQ(c.name(), name);
    EXPECT_FALSE(c.index());
}

template <class T>
void loadsItsKind(KindsForm& f, const char* name, ControlKind kind)
{
    SCOPED_TRACE(name);
    ControlArray<T>& a = f.arrayOf<T>(name);
    // Element 1 is moved off its design first: Top 10 becomes 45, Width 300 becomes 330, Height
    // 200 becomes 215. A Load that rebuilt the element from the design would therefore fail below.
    a(1).Move(a(1).Left + 15, 45, 330, 215);
    T& copy = a.Load(2);
    EXPECT_EQ(copy.kind(), kind);
    EXPECT_EQ(copy.index(), Integer(2));
    EXPECT_EQ(copy.Left.get(), a(1).Left.get());
    EXPECT_EQ(copy.Top.get(), 45);
    EXPECT_EQ(copy.Width.get(), 330);
    EXPECT_EQ(copy.Height.get(), 215);
    EXPECT_FALSE(copy.Visible) << "a loaded element starts hidden";
    // Addresses are compared, since an equal but separate control would not do: handlers and
    // changes must reach the element that Load returned.
    EXPECT_EQ(&f.arrayOf<T>(name)(2), &copy);
    // The same properties, in the same order, each as its declaration says.
    const auto mine = a(1).properties(runtime), its = copy.properties(runtime);
    // The loop indexes both lists by i, so a difference in length has to end the check here.
    ASSERT_EQ(mine.size(), its.size());
    for (size_t i = 0; i < mine.size(); ++i) {
        SCOPED_TRACE(String(mine[i]->name()));
        EXPECT_EQ(its[i]->name(), mine[i]->name());
        // A read-only property is compared by name alone; its value may come from contents that
        // Load leaves behind, such as a list's entries.
        if (mine[i]->writable()) {
            EXPECT_EQ(its[i]->read(), mine[i]->read());
        }
    }
}

}  // namespace

TEST(Kinds, EachKindIsASingleControl)
{
    KindsForm f(everyKind(false));
#define FORMRT_CASE(K) isItsKind<K>(f, #K, ControlKind::K);
    FORMRT_KINDS(FORMRT_CASE)
#undef FORMRT_CASE
}

TEST(Kinds, TheDesignsCaptionIsTheCaptionOrText)
{
    KindsForm f(everyKind(false));
    EXPECT_EQ(f.single<Label>("Label").Caption.get(), "Label");
    // The design's caption "ListBox" must not turn into an entry of the list.
    EXPECT_EQ(f.single<ListBox>("ListBox").ListCount.get(), 0);
    EXPECT_EQ(f.single<CommandButton>("CommandButton").Caption.get(), "CommandButton");
    EXPECT_EQ(f.single<TextBox>("TextBox").Text.get(), "TextBox");
}

TEST(Kinds, EachKindIsAControlArrayWhoseLoadCopiesIt)
{
    KindsForm f(everyKind(true));
#define FORMRT_CASE(K) loadsItsKind<K>(f, #K, ControlKind::K);
    FORMRT_KINDS(FORMRT_CASE)
#undef FORMRT_CASE
}

// Properties the program changed reach the new element: those its declaration copies.
TEST(Kinds, ALoadCopiesWhatTheProgramChanged)
{
    KindsForm f(everyKind(true));
    auto& label = f.arrayOf<Label>("Label");
    label(1).Caption = "changed";
    label(1).BorderStyle = BorderStyles::FixedSingle;
    EXPECT_EQ(label.Load(2).Caption.get(), "changed");
    EXPECT_EQ(label(2).BorderStyle.get(), BorderStyles::FixedSingle);
    auto& box = f.arrayOf<TextBox>("TextBox");
    box(1).Text = "typed";
    box(1).OLEDragMode = OLEDragModes::Automatic;
    box(1).OLEDropMode = OLEDropModes::Manual;
    TextBox& copy = box.Load(2);
    EXPECT_EQ(copy.Text.get(), "typed");
    EXPECT_EQ(copy.OLEDragMode.get(), OLEDragModes::Automatic);
    EXPECT_EQ(copy.OLEDropMode.get(), OLEDropModes::Manual);
    auto& list = f.arrayOf<ListBox>("ListBox");
    list(1).AddItem("one");
    // Copying this 0 as it stands would select an entry in a list that has none.
    list(1).ListIndex = 0;
    EXPECT_EQ(list.Load(2).ListIndex.get(), -1) << "a new list has no entries, so no selection";
    EXPECT_EQ(list(2).ListCount.get(), 0);
}

TEST(Kinds, AKindWithoutAnEntryIsARuntimeErrorNamingTheRow)
{
    for (std::optional<Integer> index : {std::optional<Integer>(), std::optional<Integer>(1)}) {
        FormDesign d;
        // A value-initialised kind is zero, which must match no row of the list for this test to
        // hold.
        d.controls = {{"Odd", ControlKind{}, index, "", 0, 0, 10, 10}};
        try {
            KindsForm f(d);
            ADD_FAILURE() << "built";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
            EXPECT_NE(String(e.what()).find("'Odd'"), String::npos) << e.what();
        }
    }
}
