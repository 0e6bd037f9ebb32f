#pragma once

#include <boost/regex.hpp>

#include <optional>
#include <string>
#include <unordered_map>

// The expressions of one check, compiled once each: every rule's pattern is
// searched in every message, and compiling it again for each message costs
// more than many of the searches. A search with a cached expression finds
// exactly what a freshly compiled one finds. Not shared between threads:
// each check's filter context owns its own cache.
class CRegexCache
{
public:
    // The expression compiled in Perl syntax (ignoring case when asked);
    // null when it does not compile.
    static std::optional<boost::regex> Compile(const std::string& expression, bool ignoreCase);

    // The compiled expression, compiled on its first use; null when it does
    // not compile (that outcome is kept as well).
    const boost::regex* Find(const std::string& expression, bool ignoreCase);

private:
    std::unordered_map<std::string, std::optional<boost::regex>> m_compiled;
};
