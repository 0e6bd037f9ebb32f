#pragma once

#include <cstddef>
#include <string>

// The reversible scramble of the login and password in the accounts file:
// every byte is combined by exclusive-or with one key byte, the exclusive-or
// of all characters of the key. Applying it twice restores the bytes.
class CScrambler
{
public:
    explicit CScrambler(std::string key);

    // Scrambles (or unscrambles) count bytes in place; with an empty key it
    // changes nothing and returns false.
    bool Apply(char* bytes, std::size_t count) const;

private:
    std::string m_strKey;
};
