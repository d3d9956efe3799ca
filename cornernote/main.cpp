/*
 * Runs the form under the runtime and returns its result as exit code.
 */
#include "form1.h"
#include "formrt/run.h"

int main(int argc, char** argv)
{
    return formrt::run<cornernote::Form1>(argc, argv);
}
