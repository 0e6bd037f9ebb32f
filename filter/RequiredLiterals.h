#pragma once

#include <string>
#include <vector>

// Plain texts of which at least one occurs in every text that the expression
// (Perl syntax, as the text conditions compile it) matches, so that a text
// holding none of them needs no search. Of all such requirements the one
// with the longest shortest text is given. Empty when the expression
// requires no text this reading can name, and for every expression that
// uses a construct it does not take apart (inline modes, quoting, escapes
// with letters other than \b \B \d \D \s \S \w \W, alternatives at the top,
// nested groups and the like): those are always searched.
std::vector<std::string> RequiredLiterals(const std::string& expression);
