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

    // The requirements of the whole expression; nullopt when it uses a
    // construct this reading does not take apart.
    std::optional<std::vector<std::vector<std::string>>> Read()
    {
        while (m_pos < m_text.size()) {
            std::optional<Atom> atom = ReadAtom();
            if (!atom || !SkipQuantifier(*atom))
                return std::nullopt;
            Take(*atom);
        }
        EndRun();
        return m_requirements;
    }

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
    // are kept, any other group of plain content matches no fixed text, and
    // a group with anything special in it is not taken apart.
    std::optional<Atom> ReadGroup()
    {
        const auto end = m_text.find(')', m_pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view inside = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        Atom atom{Atom::Kind::alternatives, '\0', {}};
        std::string alternative;
        for (const char c : inside) {
            if (c == '|') {
                atom.alternatives.push_back(std::move(alternative));
                alternative.clear();
            } else if (kPatternSpecialCharacters.find(c) != std::string_view::npos) {
                return std::nullopt;
            } else {
                alternative += c;
            }
        }
        atom.alternatives.push_back(std::move(alternative));
        // An empty alternative lets the group match nothing at all.
        const bool anyEmpty = std::any_of(atom.alternatives.begin(), atom.alternatives.end(),
                                          [](const std::string& a) { return a.empty(); });
        return anyEmpty ? Atom{} : atom;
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

    void Take(const Atom& atom)
    {
        if (atom.kind == Atom::Kind::literal) {
            m_run += atom.character;
            return;
        }
        EndRun();
        if (atom.kind == Atom::Kind::alternatives)
            m_requirements.push_back(atom.alternatives);
    }

    void EndRun()
    {
        if (!m_run.empty())
            m_requirements.push_back({m_run});
        m_run.clear();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_run;
    std::vector<std::vector<std::string>> m_requirements;
};

std::size_t ShortestLength(const std::vector<std::string>& texts)
{
    std::size_t shortest = std::string::npos;
    for (const auto& text : texts)
        shortest = std::min(shortest, text.size());
    return shortest;
}

} // namespace

std::vector<std::string> RequiredLiterals(const std::string& expression)
{
    const auto requirements = CExpressionReader(expression).Read();
    if (!requirements || requirements->empty())
        return {};
    return *std::max_element(requirements->begin(), requirements->end(), [](const auto& a, const auto& b) {
        return ShortestLength(a) < ShortestLength(b);
    });
}
