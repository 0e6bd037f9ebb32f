/*
 * Builds the demo mailbox's messages as complete texts from a fixed table, putting a generated
 * header block in front of each entry's body. MakeDemoMailbox walks the table in order and numbers
 * the messages from 1. That number alone seeds every varying header field (ids, relay address,
 * signature texts) through MakeHeader, SenderDomain and SignatureText, so every call yields
 * byte-identical messages. Nothing is shared between calls but the constant table.
 */
#include "demo/DemoMailbox.h"

#include <cstdint>

namespace {

// The single recipient every message is addressed to; it becomes each To header.
constexpr const char* kOwner = "Demo User <demo@zolvane-demo.example>";

// One message as its reader sees it. from must be a full From text with the address in angle
// brackets, since the sender's domain is cut out of it. date is copied unchanged into the Date and
// both Received headers.
struct DemoMessage
{
    const char* from;
    const char* subject;
    const char* date;
    const char* body;
};

// What happens to each message is noted after it: which rule or list
// selects it, or why it stays.
const DemoMessage kMessages[] = {
    {"Maria Keller <maria.keller@northwind-logistics.example>", "Re: Delivery schedule for week 12",
     "Mon, 18 Mar 2024 08:12:44 +0100",
     "Hi,\n\nthe pallets for Hamburg leave on Tuesday as planned; Munich moves to\n"
     "Thursday because of the public holiday. I attached the updated schedule.\n\n"
     "Best regards,\nMaria\n"}, // stays: work mail
    {"Mega Millions Lottery <claims@lottery-international.example>", "Congratulations! You have WON $1,500,000",
     "Mon, 18 Mar 2024 03:41:09 +0000",
     "Dear lucky winner,\n\nyour e-mail address was drawn in our international lottery.\n"
     "To claim your prize, reply with your full name, bank account and a copy\n"
     "of your passport within 48 hours.\n\nThe Claims Department\n"}, // rule "Lottery winners"
    {"TechWeekly <news@techweekly.example>", "TechWeekly #214: Rust in the kernel, faster laptops",
     "Mon, 18 Mar 2024 06:00:00 +0000",
     "This week: Rust drivers land in the kernel, three new laptops tested,\n"
     "and why \"crypto giveaway\" scams on video sites are on the rise again.\n\n"
     "You receive this newsletter because you subscribed at techweekly.example.\n"}, // stays: white-listed
    {"Online Pharmacy <sales@cheap-pharma.example>", "Cheap meds, no prescription needed",
     "Sun, 17 Mar 2024 22:17:31 +0000",
     "Best prices on the net! V1agra, Cialis and more, shipped discreetly\n"
     "to your door. Order now and save up to 80%.\n"}, // rule "Cheap meds"
    {"Tom Becker <tom.becker@mailbox.example>", "Dinner on Saturday?", "Sun, 17 Mar 2024 19:03:12 +0100",
     "Hey,\n\nAnna and I are cooking on Saturday, would you like to come over at\n"
     "seven? Bring the board game if you still have it.\n\nTom\n"}, // stays: personal mail
    {"Prince Adewale <prince.adewale@royal-funds.example>", "Confidential business proposal",
     "Sun, 17 Mar 2024 14:55:02 +0000",
     "Dear friend,\n\nI am the son of a late minister and need a trusted foreign\n"
     "partner to move USD 25,000,000 out of the country. You will receive 30%.\n"}, // black list
    {"Green Thumb Garden Centre <offers@greenthumb-garden.example>", "Spring sale: 20% off all seeds",
     "Sat, 16 Mar 2024 09:30:00 +0100",
     "Spring is here! Until Sunday all seeds and seedlings are 20% off in\n"
     "our shops and online. Happy gardening!\n"}, // stays: a newsletter nothing selects
    {"Casino Royale Online <bonus@casino-royale.example>", "Your 200 free spins are waiting",
     "Sat, 16 Mar 2024 01:12:45 +0000",
     "Sign up today and play with 200 free spins on our best slots.\n"}, // filter list, Subject
    {"IT Service Desk <servicedesk@zolvane-demo.example>", "Planned maintenance: mail server on Sunday",
     "Fri, 15 Mar 2024 16:45:00 +0100",
     "Dear colleagues,\n\nthe mail server will be unavailable on Sunday from 06:00 to 08:00\n"
     "for updates. No action is needed on your side.\n\nYour IT Service Desk\n"}, // stays: white-listed
    {"Crypto Gains <info@crypto-gains.example>", "Double your coins in 24 hours", "Fri, 15 Mar 2024 11:20:33 +0000",
     "Join the biggest crypto giveaway of the year: send 0.1 BTC and get\n"
     "0.2 BTC back within a day. Limited places!\n"}, // filter list, body
    {"PayPal Security <security@paypa1-alerts.example>", "Your account has been suspended",
     "Fri, 15 Mar 2024 07:02:18 +0000",
     "We noticed unusual activity. Your account has been suspended until you\n"
     "verify your identity at the link below within 24 hours.\n"}, // rule "Account suspended"
    {"Helga Schmidt <helga.schmidt@mailbox.example>", "Photos from the weekend", "Thu, 14 Mar 2024 20:41:57 +0100",
     "Hello dear,\n\nhere are the photos from the lake. The weather was lovely, wasn't it?\n\n"
     "Love,\nMum\n"}, // stays: personal mail
    {"Slim Fast Pro <deals@slimfast-pro.example>", "Lose 10 kg in 2 weeks!!!", "Thu, 14 Mar 2024 05:15:40 +0000",
     "Doctors hate this one simple trick. Our slimming capsules melt fat\n"
     "while you sleep. Order three boxes, get one free.\n"}, // rule "Miracle diets"
    {"Jonas Weber <jonas.weber@zolvane-demo.example>", "Quarterly report draft attached",
     "Wed, 13 Mar 2024 15:28:06 +0100",
     "Hi,\n\nplease find the draft of the quarterly report attached. Could you\n"
     "check the figures on page 4 before Friday?\n\nThanks,\nJonas\n"}, // stays: white-listed
    {"Rolex Replica Shop <shop@replica-watches.example>", "Luxury watches at 90% off",
     "Wed, 13 Mar 2024 02:03:59 +0000", "Swiss-made look, unbeatable prices. Free shipping worldwide.\n"}, // black list
    {"Deutsche Bahn <newsletter@bahn-news.example>", "Your travel newsletter for April",
     "Tue, 12 Mar 2024 10:00:00 +0100",
     "New Sprinter connections, the spring timetable and our offers for\n"
     "families travelling at Easter.\n"}, // stays: a newsletter nothing selects
};

// The sender's domain: what follows the "@" of the From address.
std::string SenderDomain(const std::string& from)
{
    const auto at = from.find('@');
    // The domain runs from after the '@' up to the next '>'; for the first message this gives
    // "northwind-logistics.example". Without a '>', the substr length wraps to a huge value and
    // substr simply takes the rest of the text.
    const auto end = from.find('>', at);
    // A From without '@' is tested before its position is used, and gets a fixed domain instead.
    return at == std::string::npos ? "mail.example" : from.substr(at + 1, end - at - 1);
}

// A signature-looking run of base64 characters, the same for the same
// message every time. Real mail carries a DKIM signature in every header,
// and it is a good part of why even a short message weighs a kilobyte or two.
std::string SignatureText(int number, std::size_t length)
{
    constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Seeding from the message number makes the text repeatable, and the bh and b values of one
    // header start from different states because they are seeded with 7 × number and number.
    std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(number);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // One linear congruential step; the uint32_t arithmetic wraps modulo 2^32, which the
        // sequence relies on.
        state = state * 1664525u + 1013904223u;
        // Bits 24 to 29 of the state pick one of the 64 alphabet characters, so the index never
        // leaves the table.
        text += kAlphabet[(state >> 24) & 63];
        // A fold after every 70th character keeps header lines short: the 344-character b value
        // gets folds after characters 70, 140, 210 and 280, and the 44-character bh value gets
        // none.
        if (i % 70 == 69)
            text += "\n\t ";
    }
    return text;
}

// The header block a message has after its way through two mail servers.
std::string MakeHeader(const DemoMessage& message, int number)
{
    const std::string domain = SenderDomain(message.from);
    const std::string date = message.date;
    // The id ties the Return-Path, both Received ids and the Message-ID together; message 1 gets
    // 104711, message 16 gets 175376.
    const std::string id = std::to_string(4711 * number + 100000);
    std::string text;
    text += "Return-Path: <bounce-" + id + "@" + domain + ">\n";
    // Received lines stand newest first: the local hop from the MX to the mail host comes before
    // the hop from the sender's outgoing server.
    text += "Received: from mx.zolvane-demo.example (localhost [127.0.0.1])\n\tby mail.zolvane-demo.example "
            "(Postfix) with ESMTP id " +
            id + "A\n\tfor <demo@zolvane-demo.example>; " + date + "\n";
    // The relay's address ends in 10 plus the number, which is 11 to 26 for the sixteen messages.
    text += "Received: from out.mail." + domain + " (out.mail." + domain + " [192.0.2." + std::to_string(10 + number) +
            "])\n\tby mx.zolvane-demo.example (Postfix) with ESMTPS id " + id +
            "B\n\tfor <demo@zolvane-demo.example>; " + date + "\n";
    text += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=" + domain +
            "; s=mail;\n"
            "\th=from:to:subject:date:message-id:mime-version;\n\tbh=" +
            SignatureText(number * 7, 44) + ";\n\tb=" + SignatureText(number, 344) + "\n";
    text += "Message-ID: <" + id + "." + std::to_string(number) + "@" + domain + ">\n";
    text += "Date: " + date + "\n";
    text += std::string("From: ") + message.from + "\n";
    text += std::string("To: ") + kOwner + "\n";
    text += std::string("Subject: ") + message.subject + "\n";
    // The empty line here closes the header, so the body can be appended directly.
    text += "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\n";
    return text;
}

} // namespace

std::vector<std::string> MakeDemoMailbox()
{
    std::vector<std::string> messages;
    int number = 0;
    // Pre-incrementing starts the numbers at 1, matching the POP3 numbering the messages are
    // listed in.
    for (const DemoMessage& message : kMessages)
        messages.push_back(MakeHeader(message, ++number) + message.body);
    return messages;
}
