#pragma once
// The test of one control kind on its real widget (docs/adding-a-control-kind.md): a form
// of one control of the kind, offscreen, and the widget that shows it. A kind's test,
// `NAME_kind_test.cpp` in this folder, drives that widget as a user does and checks:
//   - a user's action on the widget raises the kind's event with the right arguments,
//     and changes the property it changes;
//   - setting each property changes what the widget shows;
//   - a value a property does not take is runtime error 380 and changes nothing.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"

namespace kindtest {

// The ControlKind of the kind class K.
template <class K>
inline formrt::ControlKind kindOf()
{
#define FORMRT_KIND_OF(C)                                 \
    if constexpr (std::is_same_v<K, formrt::C>)           \
        return formrt::ControlKind::C;                    \
    else
    FORMRT_KINDS(FORMRT_KIND_OF)
#undef FORMRT_KIND_OF
    static_assert(sizeof(K) == 0, "not a kind of formrt/kinds.h");
}

// A form of one control of kind K, `Control1`, at 150, 150, 2400 x 600 twips, shown.
template <class K, class W>
class KindTest : public ::testing::Test {
protected:
    explicit KindTest(formrt::String caption = "Control1")
        : host_(std::make_unique<formrt::Form>(design(std::move(caption))))
    {
        EXPECT_TRUE(host_.load());
        host_.show();
    }

    K& control() { return static_cast<K&>(*host_.form().find("Control1")); }
    formrt::Form& form() { return host_.form(); }
    // The control's widget: null, failing the test, when it is not a W.
    W* widget()
    {
        QWidget* w = host_.widget(control());
        W* typed = qobject_cast<W*>(w);
        EXPECT_NE(typed, nullptr) << "the widget is a " << (w ? w->metaObject()->className() : "nothing");
        return typed;
    }

    // The user's left click on the widget, at its centre unless told where.
    void click(std::optional<QPoint> at = {})
    {
        W* w = widget();
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.value_or(w->rect().center()));
        QApplication::processEvents();
    }

    // A value `property` does not take: runtime error 380 with `message`, the property and
    // what the widget shows (`shown`) as before.
    template <class T, class Shown>
    void rejects(formrt::KindProperty<T>& property, T bad, const char* message, Shown shown)
    {
        const T before = property.get();
        const auto showing = shown();
        try {
            property = bad;
            ADD_FAILURE() << "took " << bad;
        } catch (const formrt::RuntimeError& e) {
            EXPECT_EQ(e.code(), formrt::ErrorCode::InvalidPropertyValue);
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(property.get(), before);
        EXPECT_EQ(shown(), showing) << "the widget changed";
    }

private:
    static formrt::FormDesign design(formrt::String caption)
    {
        formrt::FormDesign d;
        d.controls = {{"Control1", kindOf<K>(), {}, std::move(caption), 150, 150, 2400, 600}};
        d.controls[0].multiLine = true;
        return d;
    }

    formrt::qt::FormHost host_;
};

}  // namespace kindtest
