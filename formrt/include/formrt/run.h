#pragma once
// A program's main: `return formrt::run<Form1>(argc, argv);`
#include <functional>
#include <memory>

#include "formrt/form.h"

namespace formrt {

// Starts the toolkit, builds the form, raises its Load, shows the window and runs the
// events until the window closes. Returns the program's exit status.
int run(int argc, char** argv, const std::function<std::unique_ptr<Form>()>& makeForm);

template <class F>
int run(int argc, char** argv)
{
    return run(argc, argv, [] { return std::make_unique<F>(); });
}

}  // namespace formrt
