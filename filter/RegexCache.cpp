/*
 * Compiles expressions in Perl syntax, optionally ignoring case, and keeps each outcome keyed by
 * case mark and expression. This includes expressions that fail to compile, so each one is
 * compiled at most once.
 */
#include "filter/RegexCache.h"

std::optional<boost::regex> CRegexCache::Compile(const std::string& expression, bool ignoreCase)
{
    const auto flags = ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl;
    try {
        return boost::regex(expression.c_str(), flags);
    } catch (const std::exception&) {
        // A failed compile becomes nullopt, which Find stores and reports as null.
        return std::nullopt;
    }
}

const boost::regex* CRegexCache::Find(const std::string& expression, bool ignoreCase)
{
    // One map for both cases: the key is the expression behind a case mark.
    std::string key = (ignoreCase ? "i:" : "c:") + expression;
    auto found = m_compiled.find(key);
    if (found == m_compiled.end())
        found = m_compiled.emplace(std::move(key), Compile(expression, ignoreCase)).first;
    // Elements of an unordered_map keep their addresses across rehashing, so returned pointers
    // stay valid while the cache lives.
    return found->second ? &*found->second : nullptr;
}
