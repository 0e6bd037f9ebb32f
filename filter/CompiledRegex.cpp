#include "filter/CompiledRegex.h"
#include "filter/UnicodeRegex.h"

#include <boost/regex/icu.hpp>

#include <algorithm>
#include <cctype>
#include <locale>
#include <unordered_set>
#include <vector>

namespace {

namespace program = boost::BOOST_REGEX_DETAIL_NS;

constexpr std::size_t npos = std::string_view::npos;

// Where Boost's check for a second repeat after a possessive one stops
// without trouble: a repeat sign (an error), a group, or the end.
constexpr std::string_view kRepeatSigns = "*+?{";
// White space as the classic locale has it: extended mode skips it there.
constexpr std::string_view kSpace = " \t\n\v\f\r";
// What extended mode may skip besides when ICU reads the expression for the
// search of characters: the separators 0x1C-0x1F and any character beyond
// ASCII (a no-break space, U+2028 and others).
constexpr std::string_view kWideSpace = " \t\n\v\f\r\x1c\x1d\x1e\x1f";
// What ends an extended-mode comment ("#" to the end of the line).
constexpr std::string_view kLineEnds = "\n\r\f";
// Boost's empty quote, which it reads as nothing, in place of a comment.
constexpr std::string_view kEmptyQuote = "\\Q\\E";
// The mode letters of "(?imsx-imsx)"; only "x" changes how text is read.
constexpr std::string_view kModeLetters = "imsx";

bool StartsComment(std::string_view text, std::size_t pos)
{
    return text.substr(pos, 3) == "(?#";
}

// Just past the comment group at pos: Boost ends it at the first ")",
// escaped or not, or at the end of the text.
std::size_t CommentEnd(std::string_view text, std::size_t pos)
{
    const std::size_t close = text.find(')', pos + 3);
    return close == npos ? text.size() : close + 1;
}

// Where Boost's check after a possessive repeat, reading from pos, stops:
// it passes comment groups and, in extended mode, white space.
std::size_t CheckStop(std::string_view text, std::size_t pos, bool extended)
{
    for (;;) {
        if (extended)
            pos = std::min(text.find_first_not_of(kSpace, pos), text.size());
        if (!StartsComment(text, pos))
            return pos;
        pos = CommentEnd(text, pos);
    }
}

// Whether that check, having passed a comment, stops moving at pos: at
// anything but a repeat sign, "(" or the end it goes round for ever.
bool Stalls(std::string_view text, std::size_t pos)
{
    return pos < text.size() && text[pos] != '(' && kRepeatSigns.find(text[pos]) == npos;
}

// Just past what extended mode might skip from pos on, read as the bytes
// or as ICU reads the characters.
std::size_t SkipWideSpace(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && (kWideSpace.find(text[pos]) != npos || static_cast<unsigned char>(text[pos]) >= 0x80))
        ++pos;
    return pos;
}

// Whether Boost could spin on text, read as bytes or as characters without
// knowing its structure: any "+" is taken for the end of a possessive
// repeat, with extended mode on and off. (After the comment, the first
// byte that is not classic white space stops the check or stalls it: ICU
// skipping more only turns a stall the bytes make into a stop.)
bool MaySpin(std::string_view text)
{
    for (std::size_t plus = text.find('+'); plus != npos; plus = text.find('+', plus + 1)) {
        for (const bool extended : {false, true}) {
            const std::size_t pos = extended ? SkipWideSpace(text, plus + 1) : plus + 1;
            if (StartsComment(text, pos) && Stalls(text, CheckStop(text, pos, extended)))
                return true;
        }
    }
    return false;
}

// Reads an expression the way Boost 1.74's Perl syntax does, as far as it
// takes to know which "(?#" starts a comment group (not one in brackets,
// an escape, a quote, a group name or an extended-mode comment) and
// whether extended mode is on there, and copies it with "\Q\E" in place of
// each comment the possessive-repeat check would stall on. Where Boost
// would reject the text, the rest is copied as it is.
class CCommentDefuser
{
public:
    explicit CCommentDefuser(std::string_view expression) : m_text(expression) {}

    std::string Run()
    {
        while (m_pos < m_text.size())
            ReadPiece();
        return std::move(m_out);
    }

private:
    bool At(std::size_t pos, char c) const { return pos < m_text.size() && m_text[pos] == c; }
    bool AtAny(std::size_t pos, std::string_view set) const
    {
        return pos < m_text.size() && set.find(m_text[pos]) != npos;
    }
    // Just past the first of delimiters from pos on, or the end.
    std::size_t Through(std::string_view delimiters, std::size_t pos) const
    {
        const std::size_t found = m_text.find_first_of(delimiters, pos);
        return found == npos ? m_text.size() : found + 1;
    }

    void CopyTo(std::size_t end)
    {
        end = std::min(end, m_text.size());
        m_out.append(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
    }
    void CopyRest() { CopyTo(m_text.size()); }

    void ReadPiece()
    {
        const char c = m_text[m_pos];
        if (c == '\\')
            CopyTo(EscapeEnd(m_pos, false));
        else if (c == '[')
            CopyTo(ClassEnd(m_pos));
        else if (c == '(')
            ReadGroupStart();
        else if (c == ')')
            CloseGroup();
        else if (c == '#' && m_bExtended)
            CopyTo(Through(kLineEnds, m_pos + 1));
        else
            CopyTo(m_pos + 1);
    }

    // Just past the escape at pos, with what Boost reads as part of it:
    // "\cX", "\x{..}", "\N{..}" and, outside brackets, "\Q..\E", "\pX",
    // "\p{..}" and the names of "\g" and "\k".
    std::size_t EscapeEnd(std::size_t pos, bool inClass) const
    {
        const std::size_t kind = pos + 1;
        if (kind >= m_text.size())
            return m_text.size();
        const char c = m_text[kind];
        const std::size_t after = kind + 1;
        if (c == 'c')
            return after + 1;
        if (c == 'x' || c == 'N')
            return At(after, '{') ? Through("}", after) : after;
        if (inClass)
            return after;
        if (c == 'Q')
            return QuoteEnd(after);
        if (c == 'p' || c == 'P')
            return At(after, '{') ? Through("}", after) : after + 1;
        if (c == 'g' || c == 'k') {
            if (At(after, '{'))
                return Through("}", after + 1);
            if (At(after, '<'))
                return Through(">", after + 1);
            if (At(after, '\''))
                return Through("'", after + 1);
        }
        return after;
    }

    // Just past the "\E" that ends a quote whose text starts at pos; a
    // quote may run to the end.
    std::size_t QuoteEnd(std::size_t pos) const
    {
        for (;;) {
            pos = m_text.find('\\', pos);
            if (pos == npos || ++pos == m_text.size())
                return m_text.size();
            if (m_text[pos] == 'E')
                return pos + 1;
        }
    }

    // Just past the bracket expression whose "[" is at pos. A "]" right
    // after "[" or "[^" is a member; "[:..:]", "[=..=]" and "[....]" may
    // hold one; and the end of a range is a single member, so "[" there
    // opens nothing but "[....]". Where Boost would reject the text, the
    // end of the text.
    std::size_t ClassEnd(std::size_t pos) const
    {
        std::size_t p = pos + 1;
        if (At(p, '^'))
            ++p;
        const std::size_t first = p;
        bool empty = true;
        while (p < m_text.size()) {
            const char c = m_text[p];
            if (c == ']' && p != first)
                return p + 1;
            p = c == '[' && AtAny(p + 1, ":=") ? NamedEnd(p) : MemberEnd(p, empty);
            empty = false;
        }
        return m_text.size();
    }

    // Just past "[:name:]" or "[=name=]" at pos (the name at least one
    // character long), or the end of the text.
    std::size_t NamedEnd(std::size_t pos) const
    {
        const char mark = m_text[pos + 1];
        const std::size_t close = m_text.find(mark, pos + 3);
        return close != npos && At(close + 1, ']') ? close + 2 : m_text.size();
    }

    // Just past a member or range whose first character is at pos.
    std::size_t MemberEnd(std::size_t pos, bool empty) const
    {
        std::size_t p = SingleEnd(pos, empty);
        if (!At(p, '-') || At(p + 1, ']'))
            return p;
        p = SingleEnd(p + 1, false);
        if (!At(p, '-'))
            return p;
        // Only a "-" that ends the set may follow a range.
        return At(p + 1, ']') ? p : m_text.size();
    }

    // Just past one member character at pos: an escape, "[.name.]", or a
    // character ("-" after other members only right before the "]").
    std::size_t SingleEnd(std::size_t pos, bool empty) const
    {
        if (pos >= m_text.size())
            return m_text.size();
        const char c = m_text[pos];
        if (c == '\\')
            return EscapeEnd(pos, true);
        if (c == '-' && !empty && !At(pos + 1, ']'))
            return m_text.size();
        if (c == '[' && At(pos + 1, '.')) {
            const std::size_t close = m_text.find('.', pos + 3);
            return close != npos && At(close + 1, ']') ? close + 2 : m_text.size();
        }
        return pos + 1;
    }

    bool DigitAt(std::size_t pos) const
    {
        return pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[pos]));
    }

    // At "(": a comment, a group, a verb, a recursion, a conditional, or a
    // mode change.
    void ReadGroupStart()
    {
        if (StartsComment(m_text, m_pos))
            return ReadComment();
        if (EndsAtFirstClose())
            return CopyTo(Through(")", m_pos + 1));
        if (!At(m_pos + 1, '?'))
            return OpenGroup(m_pos + 1);
        const std::size_t kind = m_pos + 2;
        if (kind >= m_text.size())
            return CopyRest();
        const char c = m_text[kind];
        if (c == ':' || c == '|' || c == '=' || c == '!' || c == '>')
            return OpenGroup(kind + 1);
        if (c == '<')
            return OpenGroup(AtAny(kind + 1, "=!") ? kind + 2 : Through(">", kind + 1));
        if (c == '\'')
            return OpenGroup(Through("'", kind + 1));
        if (c == '(')
            return ReadCondition();
        ReadModes();
    }

    // A verb ("(*ACCEPT)") or a recursion ("(?1)", "(?-1)", "(?+1)",
    // "(?R)", "(?&name)", "(?P>name)"), which Boost reads up to the first
    // ")".
    bool EndsAtFirstClose() const
    {
        if (At(m_pos + 1, '*'))
            return true;
        if (!At(m_pos + 1, '?'))
            return false;
        const std::size_t kind = m_pos + 2;
        return DigitAt(kind) || AtAny(kind, "+R&") || (At(kind, '-') && DigitAt(kind + 1)) ||
               (At(kind, 'P') && At(kind + 1, '>'));
    }

    // A group whose text starts at end: its mode is restored at its ")".
    void OpenGroup(std::size_t end)
    {
        m_modes.push_back(m_bExtended);
        CopyTo(end);
    }

    // A comment group; replaced by "\Q\E" when the check after a possessive
    // repeat would stall behind it.
    void ReadComment()
    {
        const std::size_t end = CommentEnd(m_text, m_pos);
        if (!Stalls(m_text, CheckStop(m_text, m_pos, m_bExtended)))
            return CopyTo(end);
        m_out += kEmptyQuote;
        m_pos = end;
    }

    // "(?(": the condition is read up to its ")", except an assertion,
    // which is a group of its own.
    void ReadCondition()
    {
        m_modes.push_back(m_bExtended);
        const std::size_t condition = m_pos + 3;
        const std::string_view ahead = m_text.substr(condition, 3);
        if (ahead.starts_with("?=") || ahead.starts_with("?!") || ahead == "?<=" || ahead == "?<!")
            return CopyTo(m_pos + 2);
        std::size_t p = condition;
        while (p < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[p])))
            ++p;
        if (AtAny(p, "<'")) {
            const std::size_t name = Through(">'", p + 1);
            return At(name, ')') ? CopyTo(name + 1) : CopyRest();
        }
        CopyTo(Through(")", p));
    }

    // "(?imsx-imsx)" changes the mode up to the end of the enclosing group;
    // "(?imsx-imsx:" opens a group in that mode.
    void ReadModes()
    {
        bool extended = m_bExtended;
        std::size_t p = m_pos + 2;
        if (At(p, ')'))
            return CopyRest();
        for (; AtAny(p, kModeLetters); ++p)
            extended = extended || m_text[p] == 'x';
        if (At(p, '-')) {
            for (++p; AtAny(p, kModeLetters); ++p)
                extended = extended && m_text[p] != 'x';
        }
        if (At(p, ')')) {
            m_bExtended = extended;
            return CopyTo(p + 1);
        }
        if (!At(p, ':'))
            return CopyRest();
        OpenGroup(p + 1);
        m_bExtended = extended;
    }

    void CloseGroup()
    {
        if (m_modes.empty())
            return CopyRest();
        m_bExtended = m_modes.back();
        m_modes.pop_back();
        CopyTo(m_pos + 1);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_out;
    bool m_bExtended = false;
    std::vector<bool> m_modes; // the mode outside each open group
};

// Whether a state starts or ends (edge) a group Boost matches on its own
// and then seals off from backtracking: a look-ahead or look-behind,
// positive (index -1) or negative (-2), also as a condition, or an atomic
// group (-3), which is also what a possessive repeat is compiled to.
bool IsSealedGroupEdge(const program::re_syntax_base& state, program::syntax_element_type edge)
{
    if (state.type != edge)
        return false;
    const int index = static_cast<const program::re_brace&>(state).index;
    return index == -1 || index == -2 || index == -3;
}

// (*SKIP), whose kind of state (*COMMIT) and (*PRUNE) share.
bool IsSkip(const program::re_syntax_base& state)
{
    return state.type == program::syntax_element_commit &&
           static_cast<const program::re_commit&>(state).action == program::commit_skip;
}

// Whether a state reads a character of the text.
bool ReadsACharacter(const program::re_syntax_base& state)
{
    switch (state.type) {
    case program::syntax_element_literal:
    case program::syntax_element_set:
    case program::syntax_element_long_set:
    case program::syntax_element_wild:
    case program::syntax_element_combining:
        return true;
    default:
        return false;
    }
}

// Whether the match may go on at a state's alternative target (alt) as
// well as at the state after it: a branch, a jump, a call of a group, and a
// repeat that may be left out.
bool MayTakeItsAlternative(const program::re_syntax_base& state)
{
    switch (state.type) {
    case program::syntax_element_alt:
    case program::syntax_element_jump:
    case program::syntax_element_recurse:
        return true;
    case program::syntax_element_rep:
    case program::syntax_element_dot_rep:
    case program::syntax_element_char_rep:
    case program::syntax_element_short_set_rep:
    case program::syntax_element_long_set_rep:
        return static_cast<const program::re_repeat&>(state).min == 0;
    default:
        return false;
    }
}

// The state that closes the group start opens.
const program::re_syntax_base* GroupEnd(const program::re_syntax_base* start)
{
    int depth = 0;
    for (const program::re_syntax_base* state = start; state != nullptr; state = state->next.p) {
        if (state->type == program::syntax_element_startmark)
            ++depth;
        else if (state->type == program::syntax_element_endmark && --depth == 0)
            return state;
    }
    return nullptr;
}

// Whether a call of a group ("(?R)", "(?1)", "(?&name)") may be reached
// from the start of the group it calls before a character is read: Boost
// 1.74 then calls again and again at the same place until its stack runs
// out, seconds for each search of even an empty text. Errs on the side of
// yes where the paths are hard to tell (the rest after another call).
bool CallsItselfInPlace(const program::re_syntax_base* call)
{
    const program::re_syntax_base* start = static_cast<const program::re_jump*>(call)->alt.p;
    const program::re_syntax_base* end = GroupEnd(start);
    std::vector<const program::re_syntax_base*> pending{start};
    std::unordered_set<const program::re_syntax_base*> seen;
    while (!pending.empty()) {
        const program::re_syntax_base* state = pending.back();
        pending.pop_back();
        if (state == nullptr || state == end || !seen.insert(state).second)
            continue;
        if (state == call)
            return true;
        if (ReadsACharacter(*state) || state->type == program::syntax_element_accept ||
            state->type == program::syntax_element_match || state->type == program::syntax_element_fail)
            continue;
        pending.push_back(state->next.p);
        if (MayTakeItsAlternative(*state))
            pending.push_back(static_cast<const program::re_jump*>(state)->alt.p);
    }
    return false;
}

// SearchMayNotEnd over the program Boost compiled for bytes or for
// characters.
template <class Regex>
bool ProgramMayNotEnd(const Regex& regex)
{
    bool skip = false;
    bool sealed = false;
    int sealedDepth = 0;
    for (const program::re_syntax_base* state = regex.get_first_state(); state != nullptr; state = state->next.p) {
        if (state->type == program::syntax_element_accept && sealedDepth > 0)
            return true;
        if (state->type == program::syntax_element_recurse && CallsItselfInPlace(state))
            return true;
        skip = skip || IsSkip(*state);
        if (IsSealedGroupEdge(*state, program::syntax_element_startmark)) {
            sealed = true;
            ++sealedDepth;
        } else if (IsSealedGroupEdge(*state, program::syntax_element_endmark)) {
            --sealedDepth;
        }
    }
    return skip && sealed;
}

boost::regex_constants::syntax_option_type PerlOptions(bool ignoreCase)
{
    return ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl;
}

} // namespace

bool SearchMayNotEnd(const boost::regex& regex)
{
    return ProgramMayNotEnd(regex);
}

bool CharacterSearchMayNotEnd(const std::string& text, bool ignoreCase)
{
    // Not UTF-8, or ICU's reading does not compile: no search of characters
    // is made with it.
    const std::optional<std::vector<std::int32_t>> characters = CUnicodeRegex::ExpressionCharacters(text);
    if (!characters)
        return false;
    const UChar32* const first = characters->data();
    try {
        return ProgramMayNotEnd(boost::make_u32regex(first, first + characters->size() - 1, PerlOptions(ignoreCase)));
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> DefuseExpression(std::string_view expression)
{
    std::string text = CCommentDefuser(expression).Run();
    if (MaySpin(text))
        return std::nullopt;
    return text;
}

CCompiledRegex CompileRegex(const std::string& expression, bool ignoreCase)
{
    CCompiledRegex compiled;
    std::optional<std::string> text = DefuseExpression(expression);
    if (!text) {
        compiled.m_error = "a comment group after a possessive repeat that Boost.Regex cannot compile";
        return compiled;
    }
    compiled.m_text = std::move(*text);
    try {
        // The classic locale: ignoring case means the ASCII letters and
        // nothing else, whatever locale the program runs in.
        boost::regex regex;
        regex.imbue(std::locale::classic());
        regex.assign(compiled.m_text, PerlOptions(ignoreCase));
        if (SearchMayNotEnd(regex) || CharacterSearchMayNotEnd(compiled.m_text, ignoreCase)) {
            compiled.m_error = "(*SKIP) with, or (*ACCEPT) inside, a look-around, an atomic group or a possessive "
                               "repeat, or a group that calls itself before reading a character, which Boost.Regex "
                               "may search for ever or until its stack runs out";
            return compiled;
        }
        compiled.m_regex = std::move(regex);
    } catch (const std::exception& error) {
        compiled.m_error = error.what();
    }
    return compiled;
}
