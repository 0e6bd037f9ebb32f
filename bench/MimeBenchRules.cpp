/*
 * Lays out the check benchmark's fifty rules as a constant table of outlines and hands the whole
 * table to MakeOutlinedRules for the account given. Each outline is a rule name with one condition
 * on the body: an operator, match flags and a pattern. The flags combine with |, so one condition
 * can be, say, a wildcard that also matches case.
 */
#include "bench/MimeBenchRules.h"

#include "bench/RuleOutline.h"

#include <iterator>

namespace {

using Field = ERuleCondition;
// Short names for the outline's match flags; every condition below uses exactly one of kNormal,
// kWild or kRegex, sometimes ORed with kCase.
constexpr std::uint32_t kNormal = CRuleOutline::kNormal;
constexpr std::uint32_t kWild = CRuleOutline::kWild;
constexpr std::uint32_t kRegex = CRuleOutline::kRegex;
constexpr std::uint32_t kCase = CRuleOutline::kCase;

// Grouped by match kind. Each OP_NOTCONTAINS pattern is the footer kFooter of
// MimeSampleMailbox.cpp, a part of it, or a pattern matching it, such as "Example*Ltd.". Prose,
// the HTML pages and the Japanese bodies all end with that footer, so those rules find what they
// ask to be missing. Non-ASCII patterns are UTF-8 literals and match only if the source is
// compiled as UTF-8.
const CRuleOutline kRules[] = {
    // Normal
    {"Prizes", {{Field::body, OP_CONTAINS, kNormal, "claim your prize"}}},
    {"Meds", {{Field::body, OP_CONTAINS, kNormal, "viagra online"}}},
    {"Wallets", {{Field::body, OP_CONTAINS, kNormal, "bitcoin wallet"}}},
    {"Lotteries", {{Field::body, OP_CONTAINS, kNormal, "lottery winner"}}},
    {"Mass mailings", {{Field::body, OP_CONTAINS, kNormal, "unsubscribe now"}}},
    {"Click bait", {{Field::body, OP_CONTAINS, kNormal, "click here immediately"}}},
    {"Phishing", {{Field::body, OP_CONTAINS, kNormal, "confirm your bank details"}}},
    {"Wire fees", {{Field::body, OP_CONTAINS, kNormal, "wire transfer fee"}}},
    {"Diets", {{Field::body, OP_CONTAINS, kNormal, "lose weight fast"}}},
    {"Inheritance", {{Field::body, OP_CONTAINS, kNormal, "inheritance of"}}},
    {"Dating", {{Field::body, OP_CONTAINS, kNormal, "hot singles nearby"}}},
    {"Investments", {{Field::body, OP_CONTAINS, kNormal, "crypto investment"}}},
    {"Princes", {{Field::body, OP_CONTAINS, kNormal, "nigerian prince"}}},
    {"Shouting", {{Field::body, OP_CONTAINS, kNormal | kCase, "ACT NOW"}}},
    {"Gewinnspiele", {{Field::body, OP_CONTAINS, kNormal, "Gewinnspiel"}}},
    {"Kostenlos", {{Field::body, OP_CONTAINS, kNormal, "kostenlos für Sie"}}},
    {"Geschenke", {{Field::body, OP_CONTAINS, kNormal, "ÜBERRASCHUNGSGESCHENK"}}},
    {"Gagnants", {{Field::body, OP_CONTAINS, kNormal, "félicitations, gagnant"}}},
    {"Japanese prizes", {{Field::body, OP_CONTAINS, kNormal, "当選おめでとう"}}},
    {"Russian discounts", {{Field::body, OP_CONTAINS, kNormal, "Скидка только сегодня"}}},
    {"Greek offers", {{Field::body, OP_CONTAINS, kNormal, "Δωρεάν προσφορά"}}},
    {"Unsigned", {{Field::body, OP_NOTCONTAINS, kNormal, "Example Trading Ltd."}}},
    {"Unsigned, as written", {{Field::body, OP_NOTCONTAINS, kNormal | kCase, "Example Trading"}}},
    // Wildcards
    {"Prize claims", {{Field::body, OP_CONTAINS, kWild, "claim*prize*now"}}},
    {"Free offers", {{Field::body, OP_CONTAINS, kWild, "free ???? offer"}}},
    {"Cheap meds", {{Field::body, OP_CONTAINS, kWild, "viagra*cheap"}}},
    {"Gratis", {{Field::body, OP_CONTAINS, kWild, "größe*gratis*"}}},
    {"Prix", {{Field::body, OP_CONTAINS, kWild, "gagn? un prix"}}},
    {"Casino", {{Field::body, OP_CONTAINS, kWild, "*casino*bonus*"}}},
    {"Replicas", {{Field::body, OP_CONTAINS, kWild, "rolex*replica"}}},
    {"Passwords", {{Field::body, OP_CONTAINS, kWild, "reset your password*now"}}},
    {"Money", {{Field::body, OP_CONTAINS, kWild | kCase, "FREE*MONEY"}}},
    {"Unsigned, wildcards", {{Field::body, OP_NOTCONTAINS, kWild, "Example*Ltd."}}},
    // Regular Expression
    {"Coins", {{Field::body, OP_CONTAINS, kRegex, "\\b(bitcoin|ethereum|dogecoin)\\b"}}},
    {"Dollar amounts", {{Field::body, OP_CONTAINS, kRegex, "\\$[0-9]{1,3}(,[0-9]{3})+ (usd|dollars)"}}},
    {"Meds, spelled around", {{Field::body, OP_CONTAINS, kRegex, "v[i1!]agra|c[i1!]alis"}}},
    {"Short links", {{Field::body, OP_CONTAINS, kRegex, "https?://[^ ]*(bit\\.ly|tinyurl)"}}},
    {"Call this number", {{Field::body, OP_CONTAINS, kRegex, "call \\+?[0-9][0-9 ()-]{8,}"}}},
    {"Suspended", {{Field::body, OP_CONTAINS, kRegex, "suspend(ed)? within [0-9]+ hours"}}},
    {"Big wins", {{Field::body, OP_CONTAINS, kRegex, "gro.e[ ]+gewinne"}}},
    {"Transfers", {{Field::body, OP_CONTAINS, kRegex, "überweisung\\s+sofort"}}},
    {"Discounts", {{Field::body, OP_CONTAINS, kRegex, "[0-9]+ ?% (off|rabatt|réduction)"}}},
    {"Weight", {{Field::body, OP_CONTAINS, kRegex, "lose [0-9]+ (kg|pounds)"}}},
    {"Adult", {{Field::body, OP_CONTAINS, kRegex, "\\b(xxx|adult) (content|videos)\\b"}}},
    {"Urgency", {{Field::body, OP_CONTAINS, kRegex | kCase, "ACT NOW!!+"}}},
    {"Congratulations", {{Field::body, OP_CONTAINS, kRegex, "congratulations.{0,20}winner"}}},
    {"Greek winners", {{Field::body, OP_CONTAINS, kRegex, "ΚΕΡΔΊΣΑΤΕ.{1,3}ΈΠΑΘΛΟ"}}},
    {"Dear friend", {{Field::body, OP_CONTAINS, kRegex, "dear (friend|beneficiary)"}}},
    {"Unsigned, regex", {{Field::body, OP_NOTCONTAINS, kRegex, "Example\\s+Trading"}}},
    {"Unsigned, is not", {{Field::body, OP_ISNOT, kRegex, "Example Trading"}}},
};

// Pins the table at fifty entries: adding or removing an outline fails to compile until this count
// changes too.
static_assert(std::size(kRules) == 50);

} // namespace

// Passes the whole array, so its length, fixed above, is the number of outlines MakeOutlinedRules
// receives for account.
CRuleList MakeMimeBenchRules(CAccount& account)
{
    return MakeOutlinedRules(account, kRules);
}
