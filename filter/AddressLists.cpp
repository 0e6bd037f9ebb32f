/*
 * Maps a list kind letter to its title, account option and file path through one table, and loads
 * and searches the lists. LoadList reads a kind's file for an account into lower-case entries.
 * FoldList derives the case-folded copy that the CTextViews overload of ListContains pairs with
 * the lowered list. That overload checks the raw text against the lowered entries and the decoded
 * text against the folded ones.
 */
#include "filter/AddressLists.h"

#include "filter/FoldCase.h"
#include "filter/SearchText.h"

#include "storage/Account.h"
#include "storage/Folders.h"

#include <algorithm>
#include <string_view>

namespace {

struct ListKind
{
    char letter;
    const char* title;
    const char* extension;
    std::uint32_t option;
};

// An unknown letter matches no row, so the lookups below fall back to an empty string or 0.
constexpr ListKind kListKinds[] = {
    {kBlackList, "Banned Email addresses", ".blk", ACCOUNT_USE_BLACKLIST},
    {kWhiteList, "Allowed Email addresses", ".wht", ACCOUNT_USE_WHITELIST},
    {kFilterList, "Filtered Keywords", ".flt", ACCOUNT_USE_FILTERLIST},
};

// The digits of an account number kept in its file name.
constexpr std::size_t kNameDigits = 8;

const ListKind* FindKind(char letter)
{
    for (const auto& kind : kListKinds) {
        if (kind.letter == letter)
            return &kind;
    }
    return nullptr;
}

} // namespace

const char* GetListTitle(char kind)
{
    const ListKind* found = FindKind(kind);
    return found == nullptr ? "" : found->title;
}

std::uint32_t GetListOption(char kind)
{
    const ListKind* found = FindKind(kind);
    return found == nullptr ? 0 : found->option;
}

std::string GetListPath(char kind, std::uint32_t accountId)
{
    const ListKind* found = FindKind(kind);
    if (found == nullptr)
        return {};
    // Zero-padded, and a longer number keeps its last digits.
    const std::string digits = std::string(kNameDigits, '0') + std::to_string(accountId);
    // Example: account 5 gives "000000005", whose last 8 digits are "00000005". Account 123456789
    // keeps "23456789".
    return GetDataFolder() + digits.substr(digits.size() - kNameDigits) + found->extension;
}

void LoadList(char kind, std::uint32_t accountId, CStringArray& list)
{
    // Cleared before the path is built, so an unknown kind also leaves the list empty.
    list.clear();
    const std::string path = GetListPath(kind, accountId);
    if (path.empty())
        return;
    CTextFile file(kListSeparator);
    if (!file.ReadLines(path, list))
        return;
    for (auto& entry : list) {
        std::erase(entry, '\r');
        entry = LowerAscii(entry);
    }
}

bool ListContains(std::string_view text, const CStringArray& list)
{
    if (text.empty())
        return false;
    // Empty entries are skipped, since an empty fragment would match every text.
    return std::any_of(list.begin(), list.end(),
                       [&text](const std::string& entry) { return !entry.empty() && ContainsText(text, entry); });
}

bool ListContains(CSearchText& text, const CStringArray& list)
{
    if (text.Get().empty())
        return false;
    return std::any_of(list.begin(), list.end(),
                       [&text](const std::string& entry) { return !entry.empty() && text.Contains(entry, true); });
}

bool ListContains(CTextViews& text, const CStringArray& lowered, const CStringArray& folded)
{
    if (ListContains(text.Raw(), lowered))
        return true;
    // When folded is lowered itself and both views are alike, the decoded check would only repeat
    // the raw one.
    if (&folded == &lowered && text.AreAlike())
        return false;
    return ListContains(text.Decoded(), folded);
}

CStringArray FoldList(const CStringArray& list)
{
    CStringArray folded;
    // The result keeps the same order and count as list, entry for entry.
    folded.reserve(list.size());
    for (const std::string& entry : list)
        folded.push_back(FoldCase(entry));
    return folded;
}
