#pragma once
// A table case's description as a test name: letters and digits kept, the rest '_'.
#include <cctype>
#include <string>

inline std::string caseName(const char* what)
{
    std::string name;
    for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
