// Which platform a form starts on when the user chose none.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"

namespace formrt::qt {
namespace {

// Controls share one name, place and size and have no index, so cases differ only in the kinds and
// their order; an empty list gives a form with no controls.
FormDesign formWith(std::vector<ControlKind> kinds)
{
    FormDesign d;
    for (ControlKind k : kinds) d.controls.emplace_back("C", k, std::nullopt, "", 0, 0, 100, 100);
    return d;
}

struct Case {
    const char* what;
    std::vector<ControlKind> controls;
    std::map<std::string, std::string> env;
    // What platformFor must return; empty where it names no platform.
    std::string platform;
    // A case that leaves it out of its braces keeps true, so only the refusing displays spell it
    // out.
    bool answers = true;  // whether the display takes a connection
};

TEST(Platform, AFormWithATextBoxGoesToXWaylandOnlyWhereTheUserChoseNone)
{
    const std::map<std::string, std::string> wayland{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
    auto with = [&](std::map<std::string, std::string> more) {
        // Works on a copy, so `wayland` itself stays as it is for the other cases; an entry of
        // `more` replaces one of the same name.
        auto env = wayland;
        for (auto& [k, v] : more) env[k] = v;
        return env;
    };
    const std::vector<Case> cases = {
        {"text box, Wayland session with XWayland", {ControlKind::Label, ControlKind::TextBox}, wayland, "xcb"},
        {"the session named only by its type", {ControlKind::TextBox},
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb"},
        {"the user chose Wayland", {ControlKind::TextBox}, with({{"QT_QPA_PLATFORM", "wayland"}}), ""},
        {"the user chose X11", {ControlKind::TextBox}, with({{"QT_QPA_PLATFORM", "xcb"}}), ""},
        {"no XWayland", {ControlKind::TextBox}, {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        {"an X11 session", {ControlKind::TextBox}, {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
        {"no text box", {ControlKind::Label, ControlKind::ListBox, ControlKind::CommandButton}, wayland, ""},
        {"no controls", {}, wayland, ""},
        {"an XWayland that refuses the connection", {ControlKind::TextBox}, wayland, "", false},
        {"the user's choice, with a display that refuses", {ControlKind::TextBox},
         with({{"QT_QPA_PLATFORM", "xcb"}}), "", false},
    };
    for (const Case& c : cases) {
        // An unset variable reads as an empty string, so the code under test sees no difference
        // between unset and empty.
        const auto env = [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        std::vector<std::string> asked;
        const auto answers = [&](const std::string& display) {
            asked.push_back(display);
            return c.answers;
        };
        EXPECT_EQ(platformFor(formWith(c.controls), env, answers), c.platform) << c.what;
        // Holds trivially where no display was asked. Where one was, it must be the case's own:
        // ":1" for the session named only by its type, not the ":0" of the others.
        for (const std::string& display : asked) EXPECT_EQ(display, env("DISPLAY")) << c.what;
    }
}

TEST(Platform, ADisplayWithNoServerDoesNotAnswer)
{
    // The first has the form of a display name, the second has not even a colon; both must give
    // false.
    EXPECT_FALSE(displayAnswers(":65001"));
    EXPECT_FALSE(displayAnswers("no such display"));
}

}  // namespace
}  // namespace formrt::qt
