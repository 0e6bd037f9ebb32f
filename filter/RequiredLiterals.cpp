#include "filter/RequiredLiterals.h"

#include "filter/PatternMatch.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace {

// Escapes that stand for the character itself; Boost reads every escaped
// punctuation mark this way except < > ` ' (word and text boundaries).
constexpr std::string_view kEscapedLiterals = "*?^$+.|(){}[]\\!\"#%&,-/:;=@_~";
// Escapes that match no fixed text: classes and word boundaries.
constexpr std::string_view kEscapedClasses = "bBdDsSwW";
// The same inside brackets, where \b is a character of its own.
constexpr std::string_view kEscapedSetClasses = "dDsSwW";
// What may follow "(?" in a group that is read: non-capturing and atomic
// groups, looks ahead and behind ("<=", "<!"), branch resets, and named
// groups ("<name>"). Everything else ends the reading: modes ("(?i)",
// "(?x)") change how the rest is matched, and comments, conditionals,
// recursion and subroutine calls make what a match holds depend on more
// than the characters in a row.
constexpr std::string_view kReadGroupKinds = ":=!>|<";
// The most texts one requirement is allowed to list.
constexpr std::size_t kMaxJoinedTexts = 16;
// Groups nested deeper than this are not read.
constexpr int kMaxGroupDepth = 32;

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One piece of an expression: a character of its own, something that
// matches no fixed text, or a group of plain alternatives.
struct Atom
{
    enum class Kind { literal, other, alternatives } kind = Kind::other;
    char character = '\0';
    std::vector<std::string> alternatives;
};

// Reads an expression piece by piece, knowing only a few constructs whose
// meaning in Boost's Perl syntax is certain: characters, escaped
// punctuation, the class escapes, ".", "^", "$", brackets, repeats, and
// groups of the kinds above holding the same. Anything else (backtracking
// verbs "(*...)", \K, \G, \Q...\E, back references, any other escape, a
// mode, a comment) makes the whole reading fail, wherever it stands: such
// an expression is always searched.
class CExpressionReader
{
public:
    explicit CExpressionReader(std::string_view expression) : m_text(expression) {}

    // The requirements of the whole expression; false when it uses a
    // construct this reading does not take apart.
    bool Read()
    {
        while (m_pos < m_text.size()) {
            std::optional<Atom> atom = ReadAtom(0);
            if (!atom || !SkipQuantifier(*atom))
                return false;
            Take(*atom);
        }
        EndRun();
        return true;
    }

    // Each requirement: one of its texts occurs in every match.
    const std::vector<std::vector<std::string>>& GetRequirements() const { return m_requirements; }
    // Whether every piece read was a character of its own.
    bool IsPlain() const { return m_bPlain; }

private:
    bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

    // The piece at the reading place, inside depth groups; none for a
    // construct that is not read (and for "|" and ")", which only the
    // group reading takes).
    std::optional<Atom> ReadAtom(int depth)
    {
        const char c = m_text[m_pos++];
        switch (c) {
        case '\\':
            return ReadEscape();
        case '[':
            return SkipClass() ? std::optional<Atom>(Atom{}) : std::nullopt;
        case '(':
            return ReadGroup(depth);
        case '.':
        case '^':
        case '$':
            return Atom{};
        case '|':
        case ')':
        case ']':
        case '{':
        case '}':
        case '*':
        case '+':
        case '?':
            return std::nullopt;
        default:
            return Atom{Atom::Kind::literal, c, {}};
        }
    }

    std::optional<Atom> ReadEscape()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_pos++];
        if (kEscapedLiterals.find(c) != std::string_view::npos)
            return Atom{Atom::Kind::literal, c, {}};
        if (kEscapedClasses.find(c) != std::string_view::npos)
            return Atom{};
        return std::nullopt;
    }

    // Moves past a bracket expression whose "[" was read; false when it
    // does not end or holds something that is not read.
    bool SkipClass()
    {
        if (Peek('^'))
            ++m_pos;
        // A "]" right at the start is a member.
        if (Peek(']'))
            ++m_pos;
        char previous = '\0';
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == ']')
                return true;
            if (c == '\\' && !SkipClassEscape())
                return false;
            if (c == '[' && !SkipNamedClass(previous))
                return false;
            previous = c;
        }
        return false;
    }

    // After a "\" inside brackets: escaped punctuation or a class escape.
    bool SkipClassEscape()
    {
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos++];
        return kEscapedLiterals.find(c) != std::string_view::npos ||
               kEscapedSetClasses.find(c) != std::string_view::npos;
    }

    // After a "[" inside brackets: "[:alpha:]" or "[:^alpha:]" is moved
    // past; any other character leaves the "[" a member of its own.
    // Collating elements ("[.a.]"), equivalence classes ("[=a=]") and a
    // named class that ends a range ("a-[:alpha:]", which Boost reads as
    // members up to the first "]") are not read.
    bool SkipNamedClass(char previous)
    {
        if (m_pos >= m_text.size())
            return false;
        const char mark = m_text[m_pos];
        if (mark == '.' || mark == '=')
            return false;
        if (mark != ':')
            return true;
        if (previous == '-')
            return false;
        ++m_pos;
        if (Peek('^'))
            ++m_pos;
        const std::size_t name = m_pos;
        while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        if (m_pos == name || m_text.substr(m_pos, 2) != ":]")
            return false;
        m_pos += 2;
        return true;
    }

    // A group whose "(" was read: a capturing group of plain alternatives
    // ("(bitcoin|crypto)") is kept; any other group that is read as a
    // whole is passed over as matching no fixed text.
    std::optional<Atom> ReadGroup(int depth)
    {
        if (depth >= kMaxGroupDepth || Peek('*'))
            return std::nullopt;
        const bool capturing = !Peek('?');
        if (!capturing && !SkipGroupKind())
            return std::nullopt;
        const std::size_t start = m_pos;
        if (!SkipGroupInside(depth + 1))
            return std::nullopt;
        if (!capturing)
            return Atom{};
        return PlainAlternatives(m_text.substr(start, m_pos - 1 - start));
    }

    // The alternatives of a group's inside when all are plain and none is
    // empty (an empty one lets the group match nothing at all); otherwise a
    // piece that matches no fixed text.
    static Atom PlainAlternatives(std::string_view inside)
    {
        Atom atom{Atom::Kind::alternatives, '\0', {""}};
        for (const char c : inside) {
            if (kPatternSpecialCharacters.find(c) != std::string_view::npos && c != '|')
                return Atom{};
            if (c == '|')
                atom.alternatives.emplace_back();
            else
                atom.alternatives.back() += c;
        }
        const bool anyEmpty = std::any_of(atom.alternatives.begin(), atom.alternatives.end(),
                                          [](const std::string& a) { return a.empty(); });
        return anyEmpty ? Atom{} : atom;
    }

    // Moves past the alternatives of a group and its ")", reading every
    // piece; false when the group does not end or holds something that is
    // not read.
    bool SkipGroupInside(int depth)
    {
        while (m_pos < m_text.size()) {
            if (Peek(')')) {
                ++m_pos;
                return true;
            }
            if (Peek('|')) {
                ++m_pos;
                continue;
            }
            std::optional<Atom> atom = ReadAtom(depth);
            if (!atom || !SkipQuantifier(*atom))
                return false;
        }
        return false;
    }

    // After "(" with "?" at the reading place: moves past the kind of a
    // group that is read; false for every other kind.
    bool SkipGroupKind()
    {
        ++m_pos;
        if (m_pos >= m_text.size() || kReadGroupKinds.find(m_text[m_pos]) == std::string_view::npos)
            return false;
        if (m_text[m_pos++] != '<')
            return true;
        if (Peek('=') || Peek('!')) {
            ++m_pos;
            return true;
        }
        // A named group: Boost takes every character up to ">" as the
        // name, so only a name of word characters is read.
        const std::size_t name = m_pos;
        while (m_pos < m_text.size() && IsWordCharacter(m_text[m_pos]))
            ++m_pos;
        if (m_pos == name || !Peek('>'))
            return false;
        ++m_pos;
        return true;
    }

    // After an atom, a repeat (* + ? {n} {n,} {n,m}, possibly lazy or
    // possessive) makes the atom optional as far as this reading goes.
    // False for a "{" that is no repeat.
    bool SkipQuantifier(Atom& atom)
    {
        if (m_pos >= m_text.size())
            return true;
        const char c = m_text[m_pos];
        if (c == '{') {
            if (!SkipCountedRepeat())
                return false;
        } else if (c == '*' || c == '+' || c == '?') {
            ++m_pos;
        } else {
            return true;
        }
        if (Peek('?') || Peek('+'))
            ++m_pos;
        atom = Atom{};
        return true;
    }

    bool SkipCountedRepeat()
    {
        std::size_t pos = m_pos + 1;
        const auto digits = [&] {
            const std::size_t start = pos;
            while (pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[pos])))
                ++pos;
            return pos > start;
        };
        if (!digits())
            return false;
        if (pos < m_text.size() && m_text[pos] == ',') {
            ++pos;
            digits();
        }
        if (pos >= m_text.size() || m_text[pos] != '}')
            return false;
        m_pos = pos + 1;
        return true;
    }

    // Pieces in a row make one requirement: characters and groups of plain
    // alternatives next to each other give every joined text ("a(b|c)d":
    // "abd" or "acd"), as long as there are not too many of them.
    void Take(const Atom& atom)
    {
        if (atom.kind == Atom::Kind::literal) {
            Join({std::string(1, atom.character)});
            return;
        }
        m_bPlain = false;
        if (atom.kind == Atom::Kind::alternatives) {
            if (m_run.size() * atom.alternatives.size() > kMaxJoinedTexts)
                EndRun();
            Join(atom.alternatives);
            return;
        }
        EndRun();
    }

    void Join(const std::vector<std::string>& next)
    {
        if (m_run.empty()) {
            m_run = next;
            return;
        }
        std::vector<std::string> joined;
        for (const auto& before : m_run) {
            for (const auto& after : next)
                joined.push_back(before + after);
        }
        m_run = std::move(joined);
    }

    void EndRun()
    {
        if (!m_run.empty())
            m_requirements.push_back(m_run);
        m_run.clear();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::vector<std::string> m_run; // the requirement being read
    std::vector<std::vector<std::string>> m_requirements;
    bool m_bPlain = true;
};

std::size_t ShortestLength(const std::vector<std::string>& texts)
{
    std::size_t shortest = std::string::npos;
    for (const auto& text : texts)
        shortest = std::min(shortest, text.size());
    return shortest;
}

} // namespace

CRequiredLiterals RequiredLiterals(const std::string& expression)
{
    CExpressionReader reader(expression);
    if (!reader.Read() || reader.GetRequirements().empty())
        return {};
    const auto& requirements = reader.GetRequirements();
    CRequiredLiterals result;
    const auto chosen = std::max_element(requirements.begin(), requirements.end(), [](const auto& a, const auto& b) {
        return ShortestLength(a) < ShortestLength(b);
    });
    result.m_anyOf = *chosen;
    for (auto requirement = requirements.begin(); requirement != requirements.end(); ++requirement) {
        if (requirement != chosen)
            result.m_further.push_back(*requirement);
    }
    result.m_bPlain = reader.IsPlain();
    return result;
}
