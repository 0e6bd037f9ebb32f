#include "bench/CheckBenchHeaderRules.h"

#include "bench/RuleOutline.h"

#include <iterator>

namespace {

using Field = ERuleCondition;
constexpr std::uint32_t kNormal = CRuleOutline::kNormal;
constexpr std::uint32_t kWild = CRuleOutline::kWild;
constexpr std::uint32_t kRegex = CRuleOutline::kRegex;
constexpr std::uint32_t kCase = CRuleOutline::kCase;

// After each condition: whether it holds for every sample message (T), for
// the large one only (L) or for none (F). The samples are 40 to 61 KB and
// dated in 2023, the large one is about 20 MB (see CheckBench.cpp); the
// senders, recipients and subjects are those CheckBenchRules.cpp describes.
// The size and date tests come first in a rule whatever their place here,
// so many rules are settled before any text is looked at.
const CRuleOutline kRules[] = {
    // Normal
    {"Lottery subjects", {{Field::subject, OP_CONTAINS, kNormal, "lottery"}}}, // F
    {"Pharmacy senders", {{Field::from, OP_CONTAINS, kNormal, "pharmacy"}}},   // F
    {"Huge mail from strangers",
     {{Field::size, OP_GREATER, 0, "", 10000},                  // L
      {Field::from, OP_NOTCONTAINS, kNormal, "@example.com"}}}, // F
    {"Tiny messages", {{Field::size, OP_LESS, 0, "", 2}}},      // F
    {"Old newsletters",
     {{Field::date, OP_LESS, 0, "", 30},                                                          // T
      {Field::from, OP_CONTAINS, kNormal, "newsletter"}}},                                        // F
    {"Future dates", {{Field::date, OP_GREATER, 0, "", 2}}},                                      // F
    {"Unreadable dates", {{Field::date, OP_INVALID, 0, "", 0}}},                                  // F
    {"Casino", {{Field::subject, OP_CONTAINS, kNormal | kCase, "CASINO"}}},                       // F
    {"You have won", {{Field::subject, OP_IS, kNormal, "You have won!"}}},                        // F
    {"Invoice reminder robots", {{Field::subject, OP_IS, kNormal, "Invoice reminder"}}},          // F: numbered
    {"Not addressed to me", {{Field::to, OP_NOTCONTAINS, kNormal, "mailbox.owner@example.com"}}}, // F
    {"Urgent from strangers",
     {{Field::from, OP_NOTCONTAINS, kNormal, "@example.com"},     // F
      {Field::subject, OP_CONTAINS, kNormal | kCase, "URGENT"}}}, // F
    {"Free gifts",
     {{Field::from, OP_ISNOT, kNormal, "Anna Berg <anna.berg@example.com>"},       // T but Anna's
      {Field::subject, OP_CONTAINS, kNormal, "free gift"}}},                       // F
    {"Mail for the boss", {{Field::to, OP_CONTAINS, kNormal | COND_CC, "boss@"}}}, // F, CC too
    {"Big mail sent today",
     {{Field::date, OP_EQUALS, 0, "", 0},                                 // F
      {Field::size, OP_GREATER, 0, "", 5000}}},                           // L
    {"Exactly one KB", {{Field::size, OP_EQUALS, 0, "", 1}}},             // F
    {"Hot singles", {{Field::subject, OP_CONTAINS, kNormal, "singles"}}}, // F
    {"Dating sites", {{Field::from, OP_CONTAINS, kNormal, "dating"}}},    // F
    // Wildcards
    {"Lottery, wildcards", {{Field::subject, OP_CONTAINS, kWild, "*lottery*win*"}}}, // F
    {"Rolex replicas", {{Field::subject, OP_CONTAINS, kWild, "rolex*replica"}}},     // F
    {"Free offers", {{Field::subject, OP_CONTAINS, kWild, "free ???? offer"}}},      // F
    {"Fake invoices", {{Field::from, OP_IS, kWild, "invoice*@*.ru"}}},               // F
    {"No-reply senders", {{Field::from, OP_CONTAINS, kWild, "no?reply@"}}},          // F
    {"Colleagues writing to others",
     {{Field::from, OP_IS, kWild, "*<*@example.com>"},                                   // T
      {Field::to, OP_NOTCONTAINS, kWild, "*owner@example.com*"}}},                       // F
    {"Gift cards", {{Field::subject, OP_CONTAINS, kWild, "gift card*"}}},                // F
    {"Parcel scams", {{Field::subject, OP_IS, kWild, "Your parcel*"}}},                  // F
    {"CEO fraud", {{Field::from, OP_IS, kWild, "CEO <*>"}}},                             // F
    {"Shouted warehouse", {{Field::subject, OP_CONTAINS, kWild | kCase, "WAREHOUSE*"}}}, // F
    {"Large forwards",
     {{Field::size, OP_GREATER, 0, "", 1000},     // L
      {Field::subject, OP_IS, kWild, "Fwd: *"}}}, // F
    {"Old password resets",
     {{Field::date, OP_LESS, 0, "", 30},                              // T
      {Field::subject, OP_CONTAINS, kWild, "*password reset*"}}},     // F
    {"Bulk recipients", {{Field::to, OP_IS, kWild, "undisclosed*"}}}, // F
    {"Replies to strangers",
     {{Field::subject, OP_IS, kWild, "Re: *"},                // F
      {Field::to, OP_NOTCONTAINS, kWild, "*@example.com*"}}}, // F
    // Regular Expression
    {"Percent off", {{Field::subject, OP_CONTAINS, kRegex, "[0-9]+% off"}}},                 // F
    {"Foreign senders", {{Field::from, OP_CONTAINS, kRegex, "@[a-z0-9.-]+\\.(ru|cn|tk)>"}}}, // F
    {"Unnumbered subjects", {{Field::subject, OP_ISNOT, kRegex, "\\([0-9]+\\)$"}}},          // F
    {"Odd sender names",
     {{Field::from, OP_ISNOT, kRegex, // F
       "^[A-Z][a-z]+ [A-Z][a-z]+ <[a-z.]+@example\\.com>$"}}},
    {"Meds, spelled around", {{Field::subject, OP_CONTAINS, kRegex, "v[i1!]agra|c[i1!]alis"}}},     // F
    {"Call now", {{Field::subject, OP_CONTAINS, kRegex, "call (me|now)"}}},                         // F
    {"Deals and offers", {{Field::subject, OP_CONTAINS, kRegex, "\\b(deal|offer|discount)s?\\b"}}}, // F
    {"Subjects without letters", {{Field::subject, OP_NOTCONTAINS, kRegex, "[A-Za-z]"}}},           // F
    {"Undisclosed recipients", {{Field::to, OP_CONTAINS, kRegex, "undisclosed[- ]recipients"}}},    // F
    {"Winner subjects", {{Field::subject, OP_IS, kRegex, "^(re: )?you (have )?won"}}},              // F
    {"Numbered senders", {{Field::from, OP_CONTAINS, kRegex, "[0-9]{4,}@"}}},                       // F
    {"Shouted subjects", {{Field::subject, OP_CONTAINS, kRegex | kCase, "^[A-Z !]{12,}$"}}},        // F
    {"Big old bulk mail",
     {{Field::size, OP_GREATER, 0, "", 15000},                   // L
      {Field::date, OP_LESS, 0, "", 30},                         // T
      {Field::from, OP_CONTAINS, kRegex, "@(mailer|bulk)\\."}}}, // F
    // Mixed modes
    {"Account suspended",
     {{Field::subject, OP_CONTAINS, kNormal, "account suspended"}, // F
      {Field::from, OP_CONTAINS, kRegex, "security|support"}}},    // F
    {"Loans without a number",
     {{Field::from, OP_NOTCONTAINS, kNormal, "bank"},                                 // T
      {Field::subject, OP_NOTCONTAINS, kNormal, "("}}},                               // F
    {"Adult content", {{Field::subject, OP_CONTAINS, kRegex, "\\b(xxx|adult)\\b"}}},  // F
    {"Copies to strangers", {{Field::to, OP_CONTAINS, kWild | COND_CC, "*@*.biz*"}}}, // F, CC too
    {"Small and new",
     {{Field::size, OP_LESS, 0, "", 5},     // F
      {Field::date, OP_EQUALS, 0, "", 0}}}, // F
};

static_assert(std::size(kRules) == 50);

} // namespace

CRuleList MakeHeaderOnlyBenchRules(CAccount& account)
{
    return MakeOutlinedRules(account, kRules);
}
