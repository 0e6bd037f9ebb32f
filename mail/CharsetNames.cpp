/*
 * Screens charset names by length and characters, asks iconv once per distinct lowered name and
 * remembers names it knows; names iconv refuses are admitted only up to a fixed count, with both
 * sets shared by all calls under one mutex.
 */
#include "mail/CharsetNames.h"

#include <iconv.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace {

// The characters of a charset name (RFC 2978) and of the iconv aliases.
bool IsNameCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'+-^_`{}~.:()").find(c) != std::string_view::npos;
}

std::string Lowered(std::string_view name)
{
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

bool IconvKnows(const std::string& name)
{
    const iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

} // namespace

bool CCharsetNames::MayPass(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength || !std::all_of(name.begin(), name.end(), IsNameCharacter))
        return false;
    // Lowered so that "UTF-8" and "utf-8" share one entry in each set.
    const std::string lowered = Lowered(name);
    // Names iconv knows form a fixed set, so remembering them is bounded.
    static std::mutex guard;
    static std::unordered_set<std::string> known;
    static std::unordered_set<std::string> admitted;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (known.count(lowered) != 0 || admitted.count(lowered) != 0)
            return true;
    }
    // iconv is asked outside the lock, so two threads may ask about the same new name; the second
    // insert then changes nothing.
    const bool iconvKnows = IconvKnows(lowered);
    const std::lock_guard<std::mutex> lock(guard);
    if (iconvKnows) {
        known.insert(lowered);
        return true;
    }
    // Once full, new unknown names are refused, while names admitted earlier still pass through
    // the check at the top.
    if (admitted.size() >= kMaxUnknownNames)
        return false;
    admitted.insert(lowered);
    return true;
}
