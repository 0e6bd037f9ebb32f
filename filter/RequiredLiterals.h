#pragma once

#include <string>
#include <vector>

// What an expression (Perl syntax, as the text conditions compile it) says
// about the texts it can match, so that most texts need no search at all.
struct CRequiredLiterals
{
    // Plain texts of which at least one occurs in every text the expression
    // matches; of all such requirements, the one whose shortest text is the
    // longest. Empty when the expression requires no text this reading can
    // name.
    std::vector<std::string> m_anyOf;
    // The other requirements of the same kind: a text the expression
    // matches meets each of them too ("a.*b" requires "a" and "b"). Asked
    // only of texts that hold one of m_anyOf.
    std::vector<std::vector<std::string>> m_further;
    // The expression is nothing but plain characters (specials escaped):
    // it matches where m_anyOf's one text occurs, and nowhere else.
    bool m_bPlain = false;
};

// Reads the expression. Only characters, escaped punctuation, \b \B \d \D
// \s \S \w \W, ".", "^", "$", brackets, repeats, and plain, non-capturing,
// atomic, branch-reset, named and look-around groups of the same are read;
// an expression with anything else anywhere (backtracking verbs, \K, \G,
// quoting, conditionals, recursion, back references, inline modes,
// comments, other escapes, alternatives outside a group, a "{" that is no
// repeat, and the like) requires nothing: it is always searched.
CRequiredLiterals RequiredLiterals(const std::string& expression);
