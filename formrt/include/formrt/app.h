#pragma once
// `App`: what the program knows of itself.
#include "formrt/runtime_key.h"
#include "formrt/types.h"

namespace formrt {

class Application {
public:
    // The program's folder, without a trailing separator.
    const String& Path() const { return path_; }
    const String& Title() const { return title_; }

    // Runtime side, at start-up.
    void setPath(RuntimeKey, String path) { path_ = std::move(path); }
    void setTitle(RuntimeKey, String title) { title_ = std::move(title); }

private:
    String path_ = ".";
    String title_;
};

extern Application App;

}  // namespace formrt
