// Every program's main: its build names the form's header and class.
#include FORMRT_FORM_HEADER
#include "formrt/run.h"

int main(int argc, char** argv)
{
    return formrt::run<FORMRT_FORM_CLASS>(argc, argv);
}
