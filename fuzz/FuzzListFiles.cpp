// The black, white and filter list files as the program meets them: the
// input is written as an account's list file (which lists it serves is
// chosen by its length), loaded as a check loads its lists, and a message
// whose From text is the first half of the input, its Subject the second
// half and its body the whole input is judged by them. The verdict must be
// the one the plain reading of a list gives: one entry per line, every CR
// removed, lower-cased, an entry matching as a substring of the lower-case
// text up to its first NUL. The list editors' saves must load back as they
// were written.

#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "fuzz/FuzzProgramFolder.h"
#include "mail/MailHeader.h"
#include "storage/Account.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "FuzzListFiles";
constexpr std::uint32_t kAccountId = 7;

void Require(bool holds, const char* what)
{
    RequireFuzz(holds, kTarget, what);
}

// The entries of a list file read the plain way.
CStringArray PlainEntries(std::string_view bytes)
{
    CStringArray entries;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
        std::string entry;
        for (std::size_t i = begin; i < end; ++i) {
            if (bytes[i] != '\r')
                entry += (bytes[i] >= 'A' && bytes[i] <= 'Z') ? static_cast<char>(bytes[i] + 32) : bytes[i];
        }
        entries.push_back(std::move(entry));
        begin = end + 1;
    }
    return entries;
}

// Whether a text is matched by a list read the plain way.
bool PlainMatch(std::string_view text, const CStringArray& entries)
{
    std::string lower(text.substr(0, text.find('\0')));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    if (lower.empty())
        return false;
    return std::any_of(entries.begin(), entries.end(), [&lower](const std::string& entry) {
        return !entry.empty() && lower.find(entry) != std::string::npos;
    });
}

struct Message
{
    std::string from;
    std::string subject;
    std::string body;
};

std::string PlainVerdict(const Message& message, std::uint32_t options, const CStringArray& entries)
{
    if ((options & ACCOUNT_USE_WHITELIST) && PlainMatch(message.from, entries))
        return {};
    if ((options & ACCOUNT_USE_BLACKLIST) && PlainMatch(message.from, entries))
        return kReasonBlackListed;
    if ((options & ACCOUNT_USE_FILTERLIST) &&
        (PlainMatch(message.subject, entries) || PlainMatch(message.body, entries)))
        return kReasonFilteredList;
    return {};
}

// The lists the file serves: black; white and black; filter; all three.
std::uint32_t ListOptions(const std::string& bytes)
{
    constexpr std::uint32_t kChoices[] = {
        ACCOUNT_USE_BLACKLIST,
        ACCOUNT_USE_WHITELIST | ACCOUNT_USE_BLACKLIST,
        ACCOUNT_USE_FILTERLIST,
        ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST,
    };
    return kChoices[bytes.size() % 4];
}

void CheckJudgement(const std::string& bytes, const CStringArray& entries)
{
    auto account = CAccount::CreateNew(kAccountId);
    account->m_dwOptions = ACCOUNT_USE_RULES | ListOptions(bytes);
    for (const char kind : {kBlackList, kWhiteList, kFilterList})
        WriteFuzzFile(GetListPath(kind, kAccountId), (account->m_dwOptions & GetListOption(kind)) ? bytes : "");
    CFilterContext context(*account, CDateTime(0.0, CDateTime::valid));
    context.LoadLists();

    const Message message{bytes.substr(0, bytes.size() / 2), bytes.substr(bytes.size() / 2), bytes};
    CMailHeader header(0, static_cast<std::uint32_t>(bytes.size()), CMessageText());
    header.m_strFrom = message.from;
    header.m_strSubject = message.subject;
    header.m_bHeaderRead = true;
    int bodyReads = 0;
    const CMessageVerdict verdict = EvaluateMessage(context, header, [&message, &bodyReads] {
        ++bodyReads;
        return message.body;
    });
    Require(bodyReads <= 1, "the body was read more than once");
    const std::string expected = PlainVerdict(message, account->m_dwOptions, entries);
    Require(verdict.m_bDelete == !expected.empty(), "the verdict differs from the plain reading of the lists");
    Require(verdict.m_strReason == expected, "the reason differs from the plain reading of the lists");
}

// The list editor: the file's non-empty lines without CRs, written back one
// per CR LF line, then opened again.
void CheckListEditorSave(const std::string& path)
{
    CTextFile file(kListSeparator);
    CStringArray lines;
    Require(file.ReadLines(path, lines), "the list file cannot be read");
    CStringArray entries;
    for (std::string& line : lines) {
        std::erase(line, '\r');
        if (!line.empty())
            entries.push_back(std::move(line));
    }
    Require(file.WriteLines(path, entries), "the list cannot be written");
    std::string written;
    for (const std::string& entry : entries)
        written += entry + kListSeparator;
    Require(ReadFuzzFile(path) == written, "the written list is not one CR LF line per entry");
    CStringArray again;
    Require(file.ReadLines(path, again) && again == entries, "the written list reads back otherwise");
}

// The list's text editor: the whole file as CR LF lines, written back
// unchanged, reads the same.
void CheckTextEditorSave(const std::string& path, const std::string& bytes)
{
    WriteFuzzFile(path, bytes);
    CTextFile file(kListSeparator);
    std::string text;
    Require(file.ReadAll(path, text), "the list file cannot be read whole");
    Require(file.WriteAll(path, text), "the text cannot be written");
    Require(ReadFuzzFile(path) == text, "the text was not written unchanged");
    std::string again;
    Require(file.ReadAll(path, again) && again == text, "the written text reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UseFuzzProgramFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string path = GetListPath(kBlackList, kAccountId);
    WriteFuzzFile(path, bytes);
    CStringArray entries;
    LoadList(kBlackList, kAccountId, entries);
    Require(entries == PlainEntries(bytes), "the loaded entries differ from the plain reading of the file");

    // What a check makes of the file as a list written by the program.
    CTextFile file(kListSeparator);
    Require(file.WriteLines(path, entries), "the entries cannot be written");
    CStringArray again;
    LoadList(kBlackList, kAccountId, again);
    Require(again == entries, "the written entries load back otherwise");

    CheckJudgement(bytes, entries);
    CheckTextEditorSave(path, bytes);
    CheckListEditorSave(path);
    return 0;
}
