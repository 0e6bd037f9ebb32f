#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The charset names a message declares, screened before GMime or iconv see
// them. GMime keeps every distinct name it is given in a table for the rest
// of the run and copies it onto the stack, so a stream of made-up names
// (one per encoded word of hostile mail) would grow memory without end and
// a very long one could overflow the stack.
class CCharsetNames
{
public:
    // The longest name handed on; real names are under 40 characters.
    static constexpr std::size_t kMaxNameLength = 64;
    // How many distinct names that iconv does not know by themselves are
    // handed on over the whole run (GMime's own aliases such as
    // "ks_c_5601-1987" among them).
    static constexpr std::size_t kMaxUnknownNames = 256;

    // Whether name may be given to GMime: short, made of the characters a
    // charset name has, and either known to iconv as it is or one of the
    // first kMaxUnknownNames other names seen. A name that may not is to be
    // treated as an unknown charset.
    static bool MayPass(std::string_view name);
};
