#include "mail/MimeTextDecoder.h"

#include "mail/HtmlToText.h"
#include "mail/MimeLibrary.h"
#include "mail/TextCharset.h"

#include <gmime/gmime.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kPartSeparator = "\r\n";
// The stack the decoding thread has besides room for the message itself.
constexpr std::size_t kBaseStackBytes = 16u << 20;
// GMime builds an object of one to two kilobytes for every part, header
// line and parameter it reads: a body is parsed no further than these many
// would-be boundary lines, header lines and header bytes (far more than
// real mail has), so that made-up structure cannot take memory without end.
constexpr std::size_t kMaxDelimiterLines = 5000;
constexpr std::size_t kMaxHeaderLines = 20000;
constexpr std::size_t kMaxHeaderBytes = 1u << 20;
// The longest Content-Type or Content-Transfer-Encoding value read from the
// top-level header.
constexpr std::size_t kMaxFieldBytes = 8192;

// The body as a GMime memory stream over the caller's bytes, not a copy:
// the byte array borrows the bytes and gives them back before it is freed,
// and GMime only ever reads from it.
class CBorrowedBytes
{
public:
    explicit CBorrowedBytes(std::string_view bytes)
        : m_array(g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())),
                                        std::min<std::size_t>(bytes.size(), G_MAXUINT)))
    {
    }
    ~CBorrowedBytes()
    {
        g_byte_array_steal(m_array, nullptr);
        g_byte_array_unref(m_array);
    }
    CBorrowedBytes(const CBorrowedBytes&) = delete;
    CBorrowedBytes& operator=(const CBorrowedBytes&) = delete;

    // A new stream reading the bytes; the caller unrefs it.
    GMimeStream* NewStream() const
    {
        GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(m_array);
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
        return stream;
    }

private:
    GByteArray* m_array;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line without its line break.
std::string_view LineAt(std::string_view text, std::size_t at, std::size_t& next)
{
    const std::size_t end = text.find('\n', at);
    next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, next - at);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool IsFieldNamed(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == ':' &&
           g_ascii_strncasecmp(line.data(), name.data(), name.size()) == 0;
}

// The first field called name, unfolded, as a header line; "" when the
// header has none.
std::string FieldLine(std::string_view header, std::string_view name)
{
    std::string value;
    bool inField = false;
    std::size_t next = 0;
    for (std::size_t at = 0; at < header.size(); at = next) {
        const std::string_view line = LineAt(header, at, next);
        if (inField && !line.empty() && IsBlank(line[0])) {
            value.append(" ").append(line);
            continue;
        }
        if (inField)
            break;
        if (IsFieldNamed(line, name)) {
            inField = true;
            value = line.substr(name.size() + 1);
        }
    }
    if (!inField)
        return {};
    return std::string(name) + ":" + value.substr(0, kMaxFieldBytes) + "\r\n";
}

// What GMime reads of the top-level header: its Content-Type and
// Content-Transfer-Encoding, then the blank line.
std::string MimeHeader(std::string_view headerPart)
{
    return FieldLine(headerPart, "Content-Type") + FieldLine(headerPart, "Content-Transfer-Encoding") + "\r\n";
}

// Whether the body of a message with this header has parts of its own.
bool IsComposite(const std::string& mimeHeader)
{
    const std::size_t colon = mimeHeader.find(':');
    const std::size_t end = mimeHeader.find("\r\n");
    if (colon == std::string::npos || colon > end || mimeHeader.compare(0, colon, "Content-Type") != 0)
        return false;
    GMimeContentType* type = g_mime_content_type_parse(nullptr, mimeHeader.substr(colon + 1, end - colon - 1).c_str());
    const bool composite =
        g_mime_content_type_is_type(type, "multipart", "*") || g_mime_content_type_is_type(type, "message", "*");
    g_object_unref(type);
    return composite;
}

bool LooksLikeField(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos && colon > 0 &&
           std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return c > ' ' && c < 127; });
}

// How much of a composite body GMime is given: all of it, or up to the line
// where the would-be structure (lines starting with "--", and the lines of
// header blocks after them or after another header block) passes a limit.
std::size_t ParsedLength(std::string_view body)
{
    std::size_t delimiters = 0;
    std::size_t headerLines = 0;
    std::size_t headerBytes = 0;
    bool inHeader = true;
    std::size_t next = 0;
    for (std::size_t at = 0; at < body.size(); at = next) {
        const std::string_view line = LineAt(body, at, next);
        if (line.substr(0, 2) == "--") {
            ++delimiters;
            inHeader = true;
        } else if (inHeader && line.empty()) {
            // An attached message's header follows its part's header.
            std::size_t afterPeek = 0;
            inHeader = LooksLikeField(LineAt(body, next, afterPeek));
        } else if (inHeader) {
            ++headerLines;
            headerBytes += line.size();
        }
        if (delimiters > kMaxDelimiterLines || headerLines > kMaxHeaderLines || headerBytes > kMaxHeaderBytes)
            return at;
    }
    return body.size();
}

// The whole message as one stream: the header copied, the body borrowed.
GMimeStream* NewMessageStream(const std::string& header, const CBorrowedBytes& body)
{
    GMimeStream* message = g_mime_stream_cat_new();
    GMimeStream* head = g_mime_stream_mem_new_with_buffer(header.data(), header.size());
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(message), head);
    g_object_unref(head);
    GMimeStream* rest = body.NewStream();
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(message), rest);
    g_object_unref(rest);
    return message;
}

GMimeMessage* ParseMessage(GMimeStream* stream)
{
    GMimeParserOptions* options = g_mime_parser_options_new();
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    g_mime_parser_set_persist_stream(parser, TRUE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, options);
    g_object_unref(parser);
    g_mime_parser_options_free(options);
    return message;
}

bool IsText(GMimeObject* part, const char* subtype)
{
    return g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", subtype) != FALSE;
}

// The text of one text/plain or text/html part, in UTF-8.
std::string PartText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr)
        return {};
    GByteArray* bytes = g_byte_array_new();
    GMimeStream* sink = g_mime_stream_mem_new_with_byte_array(bytes);
    g_mime_data_wrapper_write_to_stream(content, sink);
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    std::string text = CTextCharset::ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data), bytes->len),
                                            charset != nullptr ? charset : "");
    g_object_unref(sink);
    if (IsText(GMIME_OBJECT(part), "html"))
        return CHtmlToText::Convert(text);
    return text;
}

void Append(std::string& all, const std::string& text)
{
    if (text.empty())
        return;
    if (!all.empty())
        all += kPartSeparator;
    all += text;
}

// Walks the parts in order with a stack of its own, not recursion, and goes
// no deeper than kMaxDepth.
std::string TextOfParts(GMimeObject* top)
{
    std::string all;
    std::vector<std::pair<GMimeObject*, int>> pending{{top, 0}};
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        if (object == nullptr || depth > CMimeTextDecoder::kMaxDepth)
            continue;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
                pending.emplace_back(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* attached = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (attached != nullptr)
                pending.emplace_back(g_mime_message_get_mime_part(attached), depth + 1);
        } else if (GMIME_IS_PART(object) && (IsText(object, "plain") || IsText(object, "html"))) {
            Append(all, PartText(GMIME_PART(object)));
        }
    }
    return all;
}

std::string DecodeHere(std::string_view headerPart, std::string_view body)
{
    const std::string header = MimeHeader(headerPart);
    const CBorrowedBytes borrowed(IsComposite(header) ? body.substr(0, ParsedLength(body)) : body);
    GMimeStream* stream = NewMessageStream(header, borrowed);
    GMimeMessage* message = ParseMessage(stream);
    std::string text;
    if (message != nullptr) {
        text = TextOfParts(g_mime_message_get_mime_part(message));
        g_object_unref(message);
    }
    g_object_unref(stream);
    return text;
}

// GMime copies parts of header values onto the stack (the charset name of
// an encoded word, twice over, and the charset of an RFC 2231 parameter),
// in the headers of attached messages and parts too, and recurses once per
// nesting level up to its own limit of 1024 levels. So the parse runs on a
// thread whose stack is more than twice the message: no message can
// overflow it, and only the pages used take memory.
std::size_t StackBytesFor(std::size_t messageBytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = kBaseStackBytes + 2 * messageBytes;
    return (bytes + page - 1) / page * page;
}

struct DecodeJob
{
    std::string_view headerPart;
    std::string_view body;
    std::string text;
};

void* RunDecodeJob(void* argument)
{
    auto* job = static_cast<DecodeJob*>(argument);
    job->text = DecodeHere(job->headerPart, job->body);
    return nullptr;
}

} // namespace

std::string CMimeTextDecoder::Decode(std::string_view headerPart, std::string_view body)
{
    CMimeLibrary::EnsureReady();
    DecodeJob job{headerPart, body, {}};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return {};
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, StackBytesFor(headerPart.size() + body.size())) == 0 &&
                         pthread_create(&thread, &attributes, RunDecodeJob, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return {};
    pthread_join(thread, nullptr);
    return std::move(job.text);
}
