#pragma once

#include "filter/SearchText.h"
#include "filter/TextFile.h"
#include "filter/TextViews.h"

#include <cstdint>
#include <string>
#include <string_view>

// The three lists of an account, each a file in the data folder holding one
// lower-case entry per CR LF line: banned addresses (black list), allowed
// addresses (white list) and filtered keywords. Entries are plain fragments,
// compared as substrings.

// The kind letters by which callers choose a list.
inline constexpr char kBlackList = 'B';
inline constexpr char kWhiteList = 'W';
inline constexpr char kFilterList = 'F';

// The separator of the lines of a list file.
inline constexpr const char* kListSeparator = "\r\n";

// The title of a kind ("Banned Email addresses", "Allowed Email addresses",
// "Filtered Keywords"); empty for an unknown letter.
const char* GetListTitle(char kind);
// The account option that switches a kind on (ACCOUNT_USE_BLACKLIST ...);
// 0 for an unknown letter.
std::uint32_t GetListOption(char kind);
// The data folder + the account number in its last 8 digits, zero-padded,
// + ".blk", ".wht" or ".flt" (account 5: "00000005.blk"). Empty for an
// unknown letter.
std::string GetListPath(char kind, std::uint32_t accountId);
// Replaces list by the entries of the account's list file, every CR removed
// and lower-cased. A file that cannot be read gives an empty list; nothing
// is reported.
void LoadList(char kind, std::uint32_t accountId, CStringArray& list);
// True when some non-empty entry occurs in text (byte for byte; callers
// lower-case the text with LowerAscii). An empty text never matches.
bool ListContains(std::string_view text, const CStringArray& list);
// The same on the lower-case copy of text, asked through the text so that
// texts it scans for in one pass are not searched one by one.
bool ListContains(CSearchText& text, const CStringArray& list);
// The same on both views of a text: the raw one holding an entry of
// lowered, or the decoded one's case folding holding an entry of folded
// (FoldList of lowered). Given lowered itself as folded, where folding
// changes no entry, alike views are read once.
bool ListContains(CTextViews& text, const CStringArray& lowered, const CStringArray& folded);
// The entries of list case folded (FoldCase), as the decoded texts are.
CStringArray FoldList(const CStringArray& list);
