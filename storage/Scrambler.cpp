/*
 * Folds the key into one byte and exclusive-ors each buffer byte with it in place.
 */
#include "storage/Scrambler.h"

#include <utility>

CScrambler::CScrambler(std::string key) : m_strKey(std::move(key))
{
}

bool CScrambler::Apply(char* bytes, std::size_t count) const
{
    if (m_strKey.empty())
        return false;
    unsigned char keyByte = 0;
    // For key "ab", 0x61 ^ 0x62 gives 0x03.
    for (const char c : m_strKey)
        keyByte ^= static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ keyByte);
    return true;
}
