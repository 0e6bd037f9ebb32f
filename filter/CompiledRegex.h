#pragma once

#include <boost/regex.hpp>

#include <optional>
#include <string>
#include <string_view>

// A user's text compiled as a regular expression (Perl syntax) by
// Boost.Regex 1.74, which is only ever given text it finishes compiling.
//
// Boost 1.74 never returns from compiling a possessive repeat followed by a
// comment group and then anything but a repeat sign, "(" or the end
// ("a*+(?#x)b", "a{2}+(?#x) b"): its check for a repeat after the
// possessive one skips the comment and then stops moving. A comment means
// nothing, so such comments are handed to Boost as "\Q\E", an empty quote
// that Boost reads as nothing at all, just like a comment, and that the
// check does not stumble over. Every other comment is left where it is.
//
// Boost 1.74 also searches for ever with some expressions that hold the
// backtracking verb (*SKIP) together with a look-around, an atomic group or
// a possessive repeat ("(?!(*SKIP))x", "(*SKIP)(?!a)" in "aab"), or
// (*ACCEPT) inside one ("(?>(*ACCEPT))+", "(?:(?(?!(*ACCEPT))a))+" in "ab"),
// and for seconds with a group that may call itself before reading a
// character ("\D?(?R)*?R", "(x*(?1))?y"), which it calls again and again at
// the same place until its stack runs out: such expressions are refused as
// not compiling, whether the program Boost
// compiles for searching bytes holds them or the one it compiles from the
// same text for searching characters (boost::u32regex, which reads
// extended mode otherwise: ICU's white space, "#" comments that end at
// U+2028).
struct CCompiledRegex
{
    std::optional<boost::regex> m_regex; // none: it does not compile
    std::string m_text;                  // what Boost was given (empty when DefuseExpression refused it)
    std::string m_error;                 // why it does not compile
};

// The one place a user's expression is compiled: ignoring case (the ASCII
// letters only, whatever the program's locale) or not. No m_regex when
// Boost rejects the text, DefuseExpression refuses it or Boost could search
// it for ever (SearchMayNotEnd, CharacterSearchMayNotEnd); m_error says why.
CCompiledRegex CompileRegex(const std::string& expression, bool ignoreCase);

// Whether Boost 1.74 might never finish searching with regex, read from the
// program Boost compiled: (*SKIP) together with a look-around (a condition
// too), an atomic group or a possessive repeat anywhere in it, (*ACCEPT)
// inside one of those, or a call of a group that may come before the group
// has read a character. (*COMMIT), (*PRUNE), (*THEN) and (*FAIL) only cut
// backtracking short and are left alone.
bool SearchMayNotEnd(const boost::regex& regex);

// The same for the search of characters compiled from text (one
// DefuseExpression gave: Boost may spin compiling others) with ICU's
// reading, as the Unicode search compiles it. False where it does not
// compile that way (text that is not UTF-8 among others).
bool CharacterSearchMayNotEnd(const std::string& text, bool ignoreCase);

// The text Boost is given for expression: the comment groups that would
// leave Boost spinning replaced by "\Q\E", read the way Boost reads them
// (not in brackets, escapes, quotes, group names or extended-mode
// comments). None when Boost could still spin on the result, read as bytes
// or as characters, which is then treated as an expression that does not
// compile.
std::optional<std::string> DefuseExpression(std::string_view expression);
