// Members reached by name on each kind, the default member as the property it stands for,
// and the check of a property's allowed values.
#include <gtest/gtest.h>

#include <functional>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// The tests reach a property through its name, through the control's default value and through its
// typed member, and check that all of these lead to the same state. EachKind supplies a label, a
// list with two entries, a button and a text box. Refused writes go through raised, which turns
// the exception into a value, so a test can look at its code and message and then at the property.
// The later tests run a table of accepted and refused values, then a list without entries.
class EachKind : public Form {
public:
    EachKind()
        : Form(designed()), Lab(control<Label>("Lab")), List(control<ListBox>("List")),
          Button(control<CommandButton>("Button")), Box(control<TextBox>("Box"))
    {
        // Two entries are what later expectations count on: ListCount 2, "two" at ListIndex 1, and
        // a ListIndex range of -1 to 1.
        List.AddItem("one");
        List.AddItem("two");
    }
    // Static, because its result is passed to the base constructor before the members of EachKind
    // exist.
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Lab", ControlKind::Label, {}, "lab", 0, 0, 100, 100},
                      {"List", ControlKind::ListBox, {}, "", 0, 0, 100, 100},
                      {"Button", ControlKind::CommandButton, {}, "go", 0, 0, 100, 100},
                      {"Box", ControlKind::TextBox, {}, "box", 0, 0, 100, 100}};
        // This reaches the text box only because it is the last row of the design.
        d.controls.back().multiLine = true;
        return d;
    }
    Label& Lab;
    ListBox& List;
    CommandButton& Button;
    TextBox& Box;
};

// The error a step raises, or none.
std::optional<RuntimeError> raised(const std::function<void()>& step)
{
    // Only RuntimeError is turned into a result; another exception passes through and fails the
    // test.
    try {
        step();
    } catch (const RuntimeError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(MembersByName, EachKindsPropertiesReadAndWriteTheProperty)
{
    EachKind f;
    f.Lab["Caption"] = "new";
    EXPECT_EQ(f.Lab.Caption.get(), "new");
    // Wrapping the member in Value reads it, while assigning to it writes the property. The
    // lower-case name must find the same one.
    EXPECT_EQ(Value(f.Lab["caption"]), Value("new"));
    f.Button["Caption"] = "stop";
    EXPECT_EQ(f.Button.Caption.get(), "stop");
    f.List["ListIndex"] = Integer(1);
    EXPECT_EQ(f.List.ListIndex.get(), 1);
    // A list's Text is its selected entry, so this depends on ListIndex having just been set to 1.
    EXPECT_EQ(Value(f.List["Text"]), Value("two"));
    EXPECT_EQ(Value(f.List["ListCount"]), Value(Integer(2)));
    f.Box["Text"] = "typed";
    EXPECT_EQ(f.Box.Text.get(), "typed");
    f.Box["OLEDropMode"] = Integer(OLEDropModes::Automatic);
    EXPECT_EQ(f.Box.OLEDropMode.get(), OLEDropModes::Automatic);
    f.Box["OLEDragMode"] = Integer(OLEDragModes::Automatic);
    EXPECT_EQ(f.Box.OLEDragMode.get(), OLEDragModes::Automatic);
    EXPECT_EQ(Value(f.Box["SelText"]), Value("")) << "nothing is selected without a widget";
    f.Button["DragMode"] = Integer(DragModes::Automatic);
    EXPECT_EQ(f.Button.DragMode.get(), DragModes::Automatic) << "the base's members on every kind";
}

// Every kind of formrt/kinds.h: each property it declares is a member of that name, read
// and written as the property itself, in any case of its letters.
TEST(MembersByName, EachKindsDeclaredPropertiesAreItsMembers)
{
    FormDesign d;
#define FORMRT_ROW(K) d.controls.push_back({#K, ControlKind::K, {}, "first", 0, 0, 100, 100});
    FORMRT_KINDS(FORMRT_ROW)
#undef FORMRT_ROW
    for (auto& c : d.controls) c.multiLine = true;
    Form f(d);
    for (const auto& c : f.controls()) {
        SCOPED_TRACE(c->name());
        // With an empty list of properties the loop below would compare nothing and the kind would
        // pass.
        ASSERT_FALSE(c->properties(runtime).empty()) << "a kind with no property of its own";
        for (DeclaredProperty* p : c->properties(runtime)) {
            const String name(p->name());
            SCOPED_TRACE(name);
            EXPECT_EQ(Value((*c)[name]), p->read());
            String upper = name;
            // The cast matters because toupper is undefined for a negative char.
            for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(Value((*c)[upper]), p->read());
            // Even its own current value must be refused, which shows that the refusal does not
            // depend on what is written.
            if (!p->writable()) {
                EXPECT_TRUE(raised([&] { (*c)[name] = p->read(); })) << "read-only";
                continue;
            }
            // Writing back the value just read stays within whatever the property allows, so the
            // loop needs no knowledge of each property's range.
            const Value before = p->read();
            (*c)[name] = before;
            EXPECT_EQ(p->read(), before);
        }
    }
}

TEST(MembersByName, ReadOnlyPropertiesCannotBeWrittenByName)
{
    EachKind f;
    for (const char* name : {"ListCount", "Text"}) {
        SCOPED_TRACE(name);
        auto e = raised([&] { f.List[name] = "x"; });
        ASSERT_TRUE(e);
        // A read-only member written by name gives the same error code as a control without a
        // default member.
        EXPECT_EQ(e->code(), ErrorCode::NoSuchMember);
    }
    auto e = raised([&] { f.Box["SelText"] = "x"; });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), ErrorCode::NoSuchMember);
}

TEST(MembersByName, TheDefaultMemberIsThePropertyItself)
{
    EachKind f;
    // Written through the default member, the property changes and keeps its checks.
    f.Lab[""] = "by default";
    EXPECT_EQ(f.Lab.Caption.get(), "by default");
    f.Box[""] = "text";
    EXPECT_EQ(f.Box.Text.get(), "text");
    f.Box.Text = "later";
    // The text was changed through the typed property, so value() must read it afresh and not
    // return an earlier copy.
    EXPECT_EQ(f.Box.value(), Value("later"));
    f.List.ListIndex = 0;
    EXPECT_EQ(f.List.value(), Value("one"));
    auto e = raised([&] { f.List[""] = "x"; });
    ASSERT_TRUE(e) << "a list's default member, its Text, is read-only";
    EXPECT_EQ(e->code(), ErrorCode::NoSuchMember);
    e = raised([&] { f.Button.value(); });
    ASSERT_TRUE(e) << "a command button has no default member";
    EXPECT_EQ(e->code(), ErrorCode::NoSuchMember);
    EXPECT_NE(String(e->what()).find("'Button' has no default value"), String::npos) << e->what();
}

TEST(AllowedValues, AValueAPropertyDoesNotTakeIsInvalidAndChangesNothing)
{
    EachKind f;
    // The write and read functions let properties of different controls, and of the form itself,
    // share one table. They capture the form by reference, so it has to outlive the table.
    struct Case {
        const char* property;
        std::function<void(Integer)> write;
        std::function<Integer()> read;
        std::vector<Integer> good;
        Integer bad;
        const char* message;
    };
    // The messages differ with the rule: two values, three values, or a range. MousePointer
    // refuses 1 although it takes 0 and 2, so a check of lowest and highest would not be enough.
    // ListIndex gets its upper end from the entries: two of them give 1.
    const Case cases[] = {
        {"DragMode", [&](Integer v) { f.Lab.DragMode = v; }, [&] { return f.Lab.DragMode.get(); }, {0, 1}, 2,
         "Invalid property value: DragMode 2 (0 or 1)"},
        {"BorderStyle", [&](Integer v) { f.Lab.BorderStyle = v; }, [&] { return f.Lab.BorderStyle.get(); },
         {0, 1}, -1, "Invalid property value: BorderStyle -1 (0 or 1)"},
        {"OLEDragMode", [&](Integer v) { f.Box.OLEDragMode = v; }, [&] { return f.Box.OLEDragMode.get(); },
         {0, 1}, 2, "Invalid property value: OLEDragMode 2 (0 or 1)"},
        {"OLEDropMode", [&](Integer v) { f.Box.OLEDropMode = v; }, [&] { return f.Box.OLEDropMode.get(); },
         {0, 1, 2}, 3, "Invalid property value: OLEDropMode 3 (0, 1 or 2)"},
        {"MousePointer", [&](Integer v) { f.MousePointer = v; }, [&] { return f.MousePointer.get(); },
         {0, 2, 99}, 1, "Invalid property value: MousePointer 1 (0, 2 or 99)"},
        {"ListIndex", [&](Integer v) { f.List.ListIndex = v; }, [&] { return f.List.ListIndex.get(); },
         {-1, 0, 1}, 2, "Invalid property value: ListIndex 2 (-1 to 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        for (Integer v : c.good) {
            EXPECT_FALSE(raised([&] { c.write(v); })) << v;
            EXPECT_EQ(c.read(), v);
        }
        // This is the last accepted value, for example 99 for MousePointer or 1 for ListIndex, and
        // the refused write must leave it standing.
        const Integer before = c.read();
        auto e = raised([&] { c.write(c.bad); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), ErrorCode::InvalidPropertyValue);
        // what() returns a char pointer, so the text is compared and not the address.
        EXPECT_STREQ(e->what(), c.message);
        EXPECT_EQ(c.read(), before);
    }
}

TEST(AllowedValues, AnEmptyListTakesOnlyNoSelection)
{
    FormDesign d;
    d.controls = {{"List", ControlKind::ListBox, {}, "", 0, 0, 100, 100}};
    // A separate form is needed because the constructor of EachKind fills its list.
    class OneList : public Form {
    public:
        explicit OneList(FormDesign d) : Form(std::move(d)), List(control<ListBox>("List")) {}
        ListBox& List;
    } f(d);
    EXPECT_FALSE(raised([&] { f.List.ListIndex = -1; }));
    auto e = raised([&] { f.List.ListIndex = 0; });
    ASSERT_TRUE(e);
    // The upper end is the number of entries less one. With none it is -1, so both ends of the
    // range are the same and 0 is already too high.
    EXPECT_STREQ(e->what(), "Invalid property value: ListIndex 0 (-1 to -1)");
}
