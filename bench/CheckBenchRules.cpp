#include "bench/CheckBenchRules.h"

#include "bench/RuleOutline.h"
#include "filter/AddressLists.h"

#include <iterator>

namespace {

using Field = ERuleCondition;
constexpr std::uint32_t kNormal = CRuleOutline::kNormal;
constexpr std::uint32_t kWild = CRuleOutline::kWild;
constexpr std::uint32_t kRegex = CRuleOutline::kRegex;
constexpr std::uint32_t kCase = CRuleOutline::kCase;

// After each condition: whether it holds for every sample message (T) or
// for none (F); "body" marks the rules that search the body of every
// message before they fail. Sample senders are two-word names at
// example.com, every message goes to the mailbox owner with a colleague in
// CC, every subject is one of a few office topics followed by its number in
// brackets, and every body is lower-case office prose signed "Example
// Trading Ltd.". The rules read the way users write them: a spam sign,
// often with an exception ("Is not", "Does not contain") beside it.
const CRuleOutline kRules[] = {
    // Normal
    {"Lottery winners",
     {{Field::subject, OP_CONTAINS, kNormal, "lottery"}, // F
      {Field::body, OP_CONTAINS, kNormal, "claim your prize"}}},
    {"Cheap meds", {{Field::body, OP_CONTAINS, kNormal, "viagra"}}},                 // F, body
    {"Cheap meds by subject", {{Field::subject, OP_CONTAINS, kNormal, "pharmacy"}}}, // F
    {"Nigerian prince",
     {{Field::from, OP_NOTCONTAINS, kNormal, "@example.com"}, // F
      {Field::body, OP_CONTAINS, kNormal, "prince"}}},
    {"Bank details phishing",
     {{Field::subject, OP_CONTAINS, kNormal, "verify your account"}, // F
      {Field::body, OP_CONTAINS, kNormal, "bank details"}}},
    {"Casino", {{Field::subject, OP_CONTAINS, kNormal | kCase, "CASINO"}}},              // F
    {"You have won", {{Field::subject, OP_IS, kNormal, "You have won!"}}},               // F
    {"Invoice reminder robots", {{Field::subject, OP_IS, kNormal, "Invoice reminder"}}}, // F: numbered
    {"Crypto wallets",
     {{Field::subject, OP_CONTAINS, kNormal, "wallet"}, // F
      {Field::body, OP_CONTAINS, kNormal, "crypto wallet"}}},
    {"Urgent from strangers",
     {{Field::from, OP_NOTCONTAINS, kNormal, "@example.com"},     // F
      {Field::subject, OP_CONTAINS, kNormal | kCase, "URGENT"}}}, // F
    {"Wire transfer fees",
     {{Field::to, OP_CONTAINS, kNormal, "mailbox.owner"}, // T
      {Field::subject, OP_CONTAINS, kNormal, "transfer"}, // F
      {Field::body, OP_CONTAINS, kNormal, "wire transfer fee"}}},
    {"Shouting", {{Field::body, OP_CONTAINS, kNormal | kCase, "ACT NOW"}}}, // F, body
    {"Colleagues without signature",
     {{Field::from, OP_CONTAINS, kNormal, "@example.com"},                                        // T
      {Field::body, OP_NOTCONTAINS, kNormal, "Example Trading Ltd."}}},                           // F, body
    {"Not addressed to me", {{Field::to, OP_NOTCONTAINS, kNormal, "mailbox.owner@example.com"}}}, // F
    {"Free gifts",
     {{Field::from, OP_ISNOT, kNormal, "Anna Berg <anna.berg@example.com>"}, // T but Anna's
      {Field::subject, OP_CONTAINS, kNormal, "free gift"}}},                 // F
    {"Mailing lists", {{Field::body, OP_CONTAINS, kNormal, "unsubscribe"}}}, // F, body
    {"Hot singles",
     {{Field::subject, OP_CONTAINS, kNormal, "singles"}, // F
      {Field::body, OP_CONTAINS, kNormal, "dating"}}},
    // Wildcards
    {"Lottery, wildcards", {{Field::subject, OP_CONTAINS, kWild, "*lottery*win*"}}}, // F
    {"Rolex replicas", {{Field::subject, OP_CONTAINS, kWild, "rolex*replica"}}},     // F
    {"Free offers", {{Field::subject, OP_CONTAINS, kWild, "free ???? offer"}}},      // F
    {"Fake invoices", {{Field::from, OP_IS, kWild, "invoice*@*.ru"}}},               // F
    {"No-reply senders", {{Field::from, OP_CONTAINS, kWild, "no?reply@"}}},          // F
    {"Colleagues writing to others",
     {{Field::from, OP_IS, kWild, "*<*@example.com>"},             // T
      {Field::to, OP_NOTCONTAINS, kWild, "*owner@example.com*"}}}, // F
    {"Claim your prize",
     {{Field::subject, OP_CONTAINS, kWild, "*prize*"}, // F
      {Field::body, OP_CONTAINS, kWild, "click here to * your prize"}}},
    {"Forwards without text",
     {{Field::subject, OP_IS, kWild, "Fwd: *"}, // F
      {Field::body, OP_ISNOT, kWild, "*"}}},
    {"Gift cards", {{Field::subject, OP_CONTAINS, kWild, "gift card*"}}}, // F
    {"Parcel scams", {{Field::subject, OP_IS, kWild, "Your parcel*"}}},   // F
    {"Password resets",
     {{Field::subject, OP_CONTAINS, kWild, "*password reset*"}, // F
      {Field::body, OP_CONTAINS, kWild, "reset your password*"}}},
    {"CEO fraud", {{Field::from, OP_IS, kWild, "CEO <*>"}}},                             // F
    {"Shouted warehouse", {{Field::subject, OP_CONTAINS, kWild | kCase, "WAREHOUSE*"}}}, // F
    // Regular Expression
    {"Dollar amounts", {{Field::body, OP_CONTAINS, kRegex, "\\$[0-9]{1,3}(,[0-9]{3})+ (usd|dollars)"}}}, // F, body
    {"Percent off", {{Field::subject, OP_CONTAINS, kRegex, "[0-9]+% off"}}},                             // F
    {"Crypto coins", {{Field::body, OP_CONTAINS, kRegex, "\\b(bitcoin|ethereum|dogecoin)\\b"}}},         // F, body
    {"Foreign senders", {{Field::from, OP_CONTAINS, kRegex, "@[a-z0-9.-]+\\.(ru|cn|tk)>"}}},             // F
    {"Unnumbered subjects", {{Field::subject, OP_ISNOT, kRegex, "\\([0-9]+\\)$"}}},                      // F
    {"Odd sender names",
     {{Field::from, OP_ISNOT, kRegex, // F
       "^[A-Z][a-z]+ [A-Z][a-z]+ <[a-z.]+@example\\.com>$"}}},
    {"Meds, spelled around", {{Field::subject, OP_CONTAINS, kRegex, "v[i1!]agra|c[i1!]alis"}}}, // F
    {"Free money", {{Field::body, OP_CONTAINS, kRegex | kCase, "FREE (MONEY|GIFT)"}}},          // F, body
    {"Call this number",
     {{Field::subject, OP_CONTAINS, kRegex, "call (me|now)"}, // F
      {Field::body, OP_CONTAINS, kRegex, "call \\+?[0-9][0-9 ()-]{8,}"}}},
    {"Short links",
     {{Field::subject, OP_CONTAINS, kRegex, "\\b(deal|offer|discount)s?\\b"}, // F
      {Field::body, OP_CONTAINS, kRegex, "https?://[^ ]*(bit\\.ly|tinyurl)"}}},
    {"Subjects without letters", {{Field::subject, OP_NOTCONTAINS, kRegex, "[A-Za-z]"}}},        // F
    {"Undisclosed recipients", {{Field::to, OP_CONTAINS, kRegex, "undisclosed[- ]recipients"}}}, // F
    {"Winner subjects", {{Field::subject, OP_IS, kRegex, "^(re: )?you (have )?won"}}},           // F
    // Mixed modes
    {"Account suspended",
     {{Field::subject, OP_CONTAINS, kNormal, "account suspended"}, // F
      {Field::body, OP_CONTAINS, kRegex, "suspend(ed)? within [0-9]+ hours"}}},
    {"Loans without a number",
     {{Field::from, OP_NOTCONTAINS, kNormal, "bank"},                                // T
      {Field::subject, OP_NOTCONTAINS, kNormal, "("}}},                              // F
    {"Weight loss", {{Field::body, OP_CONTAINS, kNormal, "lose weight fast"}}},      // F, body
    {"Adult content", {{Field::subject, OP_CONTAINS, kRegex, "\\b(xxx|adult)\\b"}}}, // F
    {"Inheritance", {{Field::body, OP_CONTAINS, kWild, "inheritance of *"}}},        // F, body
    {"Replies without signature",
     {{Field::subject, OP_CONTAINS, kRegex, "^(re|fwd?): "}, // F
      {Field::body, OP_ISNOT, kRegex | kCase, "Example Trading"}}},
    {"Mail for the boss", {{Field::to, OP_CONTAINS, kNormal | COND_CC, "boss@"}}}, // F on To and CC
};

static_assert(std::size(kRules) == 50);

} // namespace

CRuleList MakeCheckBenchRules(CAccount& account)
{
    return MakeOutlinedRules(account, kRules);
}

CStringArray CheckBenchListEntries(char kind)
{
    switch (kind) {
    case kBlackList:
        return {"@lottery-winners.", "pharmacy-deals.", "prize-notification@"};
    case kWhiteList:
        return {"ceo@zolvane.example", "newsletter@trusted.example"};
    case kFilterList:
        return {"free money", "casino bonus", "earn $$$ from home"};
    default:
        return {};
    }
}
