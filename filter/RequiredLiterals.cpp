#include "filter/RequiredLiterals.h"

#include "filter/PatternMatch.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace {

// Escapes that stand for the character itself. Not among them: letters and
// digits, and < > ` ' (word and text boundaries).
constexpr std::string_view kEscapedLiterals = "*?^$+.|(){}[]\\!\"#%&,-/:;=@_~";
// Escapes that match no fixed text: classes and boundaries.
constexpr std::string_view kEscapedClasses = "bBdDsSwW";

// What may follow "(?" in a group that is skipped as a whole: non-capturing
// and atomic groups, looks ahead and behind, named groups, branch resets.
// Modes ("(?i)", "(?x)") change how the rest is read, so they end the
// reading, as do comments and recursion.
constexpr std::string_view kSkippedGroupKinds = ":=!<>|";
// The most texts one requirement is allowed to list.
constexpr std::size_t kMaxJoinedTexts = 16;

// One piece of an expression: a character of its own, something that
// matches no fixed text, or a group of plain alternatives.
struct Atom
{
    enum class Kind { literal, other, alternatives } kind = Kind::other;
    char character = '\0';
    std::vector<std::string> alternatives;
};

class CExpressionReader
{
public:
    explicit CExpressionReader(std::string_view expression) : m_text(expression) {}

    // The requirements of the whole expression; false when it uses a
    // construct this reading does not take apart.
    bool Read()
    {
        while (m_pos < m_text.size()) {
            std::optional<Atom> atom = ReadAtom();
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
    std::optional<Atom> ReadAtom()
    {
        const char c = m_text[m_pos++];
        switch (c) {
        case '\\':
            return ReadEscape();
        case '[':
            return SkipClass() ? std::optional<Atom>(Atom{}) : std::nullopt;
        case '(':
            return ReadGroup();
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
    // does not end.
    bool SkipClass()
    {
        if (m_pos < m_text.size() && m_text[m_pos] == '^')
            ++m_pos;
        // A "]" right at the start is a member.
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
            ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == ']')
                return true;
            if (c == '\\')
                ++m_pos;
            else if (c == '[' && !SkipNamedClass())
                return false;
        }
        return false;
    }

    // Moves past "[:alpha:]", "[=a=]" or "[.a.]" inside brackets, whose "["
    // was read; they end at their own mark and "]". False when one does not
    // end; true, moving nothing, when no such name follows.
    bool SkipNamedClass()
    {
        if (m_pos >= m_text.size() || std::string_view(":=.").find(m_text[m_pos]) == std::string_view::npos)
            return true;
        const char mark = m_text[m_pos];
        const auto end = m_text.find(std::string{mark, ']'}, m_pos + 1);
        if (end == std::string_view::npos)
            return false;
        m_pos = end + 2;
        return true;
    }

    // A group whose "(" was read: plain alternatives ("(bitcoin|crypto)")
    // are kept; any other group is passed over as matching no fixed text,
    // unless it holds something that ends the reading.
    std::optional<Atom> ReadGroup()
    {
        const std::size_t start = m_pos;
        if (!SkipGroup())
            return std::nullopt;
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

    // Moves past the rest of a group whose "(" was read, nested groups and
    // brackets included; false when it does not end or holds something
    // that ends the reading.
    bool SkipGroup()
    {
        int depth = 1;
        if (!SkipGroupKind())
            return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '\\') {
                if (m_pos >= m_text.size() || m_text[m_pos] == 'Q')
                    return false;
                ++m_pos;
            } else if (c == '[') {
                if (!SkipClass())
                    return false;
            } else if (c == '(') {
                if (!SkipGroupKind())
                    return false;
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
        return false;
    }

    // After a "(": moves past "?" and its kind letter when the group is of
    // a kind that can be skipped; false for the kinds that end the reading.
    bool SkipGroupKind()
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '?')
            return true;
        if (m_pos + 1 >= m_text.size() || kSkippedGroupKinds.find(m_text[m_pos + 1]) == std::string_view::npos)
            return false;
        m_pos += 2;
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
        if (m_pos < m_text.size() && (m_text[m_pos] == '?' || m_text[m_pos] == '+'))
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
    result.m_anyOf = *std::max_element(requirements.begin(), requirements.end(), [](const auto& a, const auto& b) {
        return ShortestLength(a) < ShortestLength(b);
    });
    result.m_bPlain = reader.IsPlain();
    return result;
}
