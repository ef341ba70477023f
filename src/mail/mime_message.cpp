#include "mime_message.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <gmime/gmime.h>
#include <mutex>
#include <strings.h>

namespace vone::mail {

namespace {

template <typename T>
using GObj = RefPtr<T, [](T* p) { g_object_ref(p); }, [](T* p) { g_object_unref(p); }>;
using ParserOptionsPtr = CHandle<GMimeParserOptions, g_mime_parser_options_free>;
using GCharPtr = CHandle<char, g_free>;
using FormatOptionsPtr = CHandle<GMimeFormatOptions, g_mime_format_options_free>;

// How line ends are written when a part is written back out.
enum class LineEnds { Lf, CrLf };

void init_library_once()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Text without a charset label is read as UTF-8 when it is valid UTF-8, and as Windows-1252 otherwise,
// which is how most mail programs wrote undeclared 8-bit text.
ParserOptionsPtr make_parser_options()
{
    ParserOptionsPtr options(g_mime_parser_options_new());
    char const* fallback[] = { "utf-8", "windows-1252", nullptr };
    g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    return options;
}

std::string text_or_empty(char const* text) { return text ? std::string(text) : std::string(); }

// Texts shown to the user are always UTF-8, whatever a header held.
std::string display_text(char const* text) { return text ? core::to_lossy_utf8(text) : std::string(); }

// The raw value of the last header of that name in the list, or nothing when there is none. The parser
// itself joins repeated address fields; reading the last one keeps "the last occurrence counts".
std::optional<std::string> last_raw_header(GMimeObject* object, char const* name)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    std::optional<std::string> found;
    int const count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        char const* header_name = g_mime_header_get_name(header);
        if (header_name && ::strcasecmp(header_name, name) == 0)
            found = text_or_empty(g_mime_header_get_raw_value(header));
    }
    return found;
}

void collect_mailboxes(InternetAddressList* list, std::vector<MimeAddress>& out)
{
    int const count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collect_mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            out.push_back({ display_text(internet_address_get_name(address)),
                display_text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))) });
        }
    }
}

std::vector<MimeAddress> address_field(GMimeObject* message, GMimeParserOptions* options, char const* name)
{
    std::vector<MimeAddress> mailboxes;
    auto const raw = last_raw_header(message, name);
    if (!raw)
        return mailboxes;
    auto const list = GObj<InternetAddressList>::adopt(internet_address_list_parse(options, raw->c_str()));
    if (list)
        collect_mailboxes(list.get(), mailboxes);
    return mailboxes;
}

// Zone names are case-insensitive ("cst" is "CST"), but the date parser knows them in capitals only
// and reads any other word as Greenwich. A one-letter military zone stands for -0000 (unknown local
// offset, the time being in Greenwich) since old mail programs wrote them with the wrong sign. A
// trailing comment after the zone goes.
std::string with_readable_zone(std::string_view field)
{
    field = core::trim_ascii(field);
    if (field.ends_with(')')) {
        if (auto const open = field.rfind('('); open != std::string_view::npos)
            field = core::trim_ascii(field.substr(0, open));
    }
    auto const space = field.find_last_of(" \t");
    auto const zone = field.substr(space == std::string_view::npos ? 0 : space + 1);
    bool const is_name = !zone.empty()
        && std::all_of(zone.begin(), zone.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    std::string out(field.substr(0, field.size() - zone.size()));
    if (!is_name)
        return out + std::string(zone);
    auto const upper = core::ascii_upper(zone);
    return out + (upper.size() == 1 && upper != "Z" ? std::string("-0000") : upper);
}

std::optional<MimeDate> date_field(GMimeMessage* message)
{
    char const* field = g_mime_object_get_header(GMIME_OBJECT(message), "Date");
    if (!field)
        return std::nullopt;
    CHandle<GDateTime, g_date_time_unref> const parsed(g_mime_utils_header_decode_date(with_readable_zone(field).c_str()));
    GDateTime* date = parsed.get();
    if (!date)
        return std::nullopt;
    MimeDate out;
    out.year = g_date_time_get_year(date);
    out.month = g_date_time_get_month(date);
    out.day = g_date_time_get_day_of_month(date);
    out.hour = g_date_time_get_hour(date);
    out.minute = g_date_time_get_minute(date);
    out.second = g_date_time_get_second(date);
    out.offset_minutes = static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_MINUTE);
    return out;
}

std::string stream_bytes(GMimeStream* stream)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return bytes ? std::string(reinterpret_cast<char const*>(bytes->data), bytes->len) : std::string();
}

// The part's contents with the transfer encoding undone.
std::string decoded_contents(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    auto const stream = GObj<GMimeStream>::adopt(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    return stream_bytes(stream.get());
}

bool is_charset(char const* charset, char const* name) { return charset && ::strcasecmp(charset, name) == 0; }

// A text part as UTF-8. A declared charset other than UTF-8 is converted by the parser; a part declared
// UTF-8 keeps its text, invalid sequences replaced; an undeclared (or US-ASCII) part holding 8-bit bytes
// goes through the fallback charsets.
std::string decoded_text(GMimePart* part, GMimeParserOptions* options)
{
    char const* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    bool const declared_utf8 = is_charset(charset, "utf-8") || is_charset(charset, "utf8");
    bool const undeclared = !charset || is_charset(charset, "us-ascii");
    std::string text;
    if (!declared_utf8 && !undeclared && GMIME_IS_TEXT_PART(part)) {
        GCharPtr converted(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        text = text_or_empty(converted.get());
    } else {
        text = decoded_contents(part);
    }
    if (core::is_valid_utf8(text))
        return text;
    if (!undeclared)
        return core::to_lossy_utf8(text);
    GCharPtr guessed(g_mime_utils_decode_8bit(options, text.data(), text.size()));
    return guessed ? core::to_lossy_utf8(guessed.get()) : core::to_lossy_utf8(text);
}

std::optional<std::string> part_filename(GMimeObject* object)
{
    char const* name = nullptr;
    if (GMIME_IS_PART(object)) {
        name = g_mime_part_get_filename(GMIME_PART(object));
    } else {
        name = g_mime_object_get_content_disposition_parameter(object, "filename");
        if (!name)
            name = g_mime_object_get_content_type_parameter(object, "name");
    }
    if (!name || !*name)
        return std::nullopt;
    return display_text(name);
}

// The parser keeps header values as they were written but writes its own line ends, so an attached
// message is written with the line ends of the message it came in: for a message with CR LF lines (as
// every IMAP server sends them), the bytes come out as they stood.
std::string written_message(GMimeMessage* message, LineEnds line_ends)
{
    FormatOptionsPtr format(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(format.get(),
        line_ends == LineEnds::CrLf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    auto const stream = GObj<GMimeStream>::adopt(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message), format.get(), stream.get());
    return stream_bytes(stream.get());
}

MimeAttachmentPart attachment_part(GMimeObject* object, LineEnds line_ends)
{
    MimeAttachmentPart part;
    part.has_content_type = g_mime_object_get_header(object, "Content-Type") != nullptr;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    part.media_type = display_text(g_mime_content_type_get_media_type(type));
    part.media_subtype = display_text(g_mime_content_type_get_media_subtype(type));
    part.content_id = last_raw_header(object, "Content-ID");
    part.filename = part_filename(object);
    if (GMIME_IS_MESSAGE_PART(object)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            part.contents = written_message(inner, line_ends);
    } else if (GMIME_IS_PART(object)) {
        part.contents = decoded_contents(GMIME_PART(object));
    }
    return part;
}

// How the parts of a message are sorted into its bodies and its attachments. The tree is walked depth
// first, in document order. A text/plain or text/html leaf that is not marked "attachment" and names no
// file is a body candidate: the first text/plain is the text body and the first text/html the HTML body.
// Any other candidate inside a multipart/alternative is another rendering of a body already taken and is
// skipped; elsewhere it is shown as an attachment. Every other leaf, and every attached message (whose
// own parts are not visited), is an attachment, numbered in the order met.
class PartSorter {
public:
    PartSorter(MimeMessage& message, GMimeParserOptions* options, LineEnds line_ends)
        : m_message(message)
        , m_options(options)
        , m_line_ends(line_ends)
    {
    }

    void visit(GMimeObject* object, bool in_alternative)
    {
        if (!object)
            return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeContentType* type = g_mime_object_get_content_type(object);
            bool const alternative = in_alternative || g_mime_content_type_is_type(type, "multipart", "alternative");
            int const count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
            for (int i = 0; i < count; ++i)
                visit(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), alternative);
            return;
        }
        if (GMIME_IS_PART(object) && is_body_candidate(object)) {
            GMimeContentType* type = g_mime_object_get_content_type(object);
            bool const plain = g_mime_content_type_is_type(type, "text", "plain");
            auto& body = plain ? m_message.text_body : m_message.html_body;
            if (!body) {
                body = decoded_text(GMIME_PART(object), m_options);
                return;
            }
            if (in_alternative)
                return;
        }
        m_message.attachments.push_back(attachment_part(object, m_line_ends));
    }

private:
    static bool is_body_candidate(GMimeObject* object)
    {
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (!g_mime_content_type_is_type(type, "text", "plain") && !g_mime_content_type_is_type(type, "text", "html"))
            return false;
        GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
        if (disposition && g_mime_content_disposition_is_attachment(disposition))
            return false;
        return !part_filename(object);
    }

    MimeMessage& m_message;
    GMimeParserOptions* m_options;
    LineEnds m_line_ends;
};

} // namespace

std::optional<MimeMessage> parse_mime_message(std::string_view bytes)
{
    init_library_once();
    auto const options = make_parser_options();
    auto const stream = GObj<GMimeStream>::adopt(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    auto const parser = GObj<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
    auto const parsed = GObj<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), options.get()));
    if (!parsed)
        return std::nullopt;

    GMimeObject* top = GMIME_OBJECT(parsed.get());
    MimeMessage message;
    message.from = address_field(top, options.get(), "From");
    message.to = address_field(top, options.get(), "To");
    message.cc = address_field(top, options.get(), "Cc");
    if (char const* subject = g_mime_message_get_subject(parsed.get()))
        message.subject = display_text(subject);
    message.date = date_field(parsed.get());
    auto const line_ends = bytes.find("\r\n") != std::string_view::npos ? LineEnds::CrLf : LineEnds::Lf;
    PartSorter(message, options.get(), line_ends).visit(g_mime_message_get_mime_part(parsed.get()), false);
    return message;
}

} // namespace vone::mail
