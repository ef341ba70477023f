/*
 * Builds an outgoing message with GMime: the SMTP envelope, the headers and a MIME body tree,
 * written out as CRLF bytes. build_message collects the envelope addresses and fills the headers
 * through add_mailbox and single_line. It then asks body_of for the part tree, has the library
 * encode it for 7-bit transport and writes it to a memory stream. Each public function here calls
 * init_library_once before any library call.
 */
#include "message_builder.h"

#include "core/c_handle.h"

#include <gmime/gmime.h>
#include <mutex>
#include <openssl/rand.h>

namespace vone::mail {

namespace {

// A holder of library objects whose reference counting goes through g_object_ref and
// g_object_unref.
template <typename T>
using GObj = RefPtr<T, [](T* p) { g_object_ref(p); }, [](T* p) { g_object_unref(p); }>;
using FormatOptionsPtr = CHandle<GMimeFormatOptions, g_mime_format_options_free>;
using GCharPtr = CHandle<char, g_free>;
using DateTimePtr = CHandle<GDateTime, g_date_time_unref>;

void init_library_once()
{
    // The library counts its initialisations, so this is harmless beside the parser's own.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A line break in a header value would start a header of the sender's choosing; none reaches the
// library.
std::string single_line(std::string_view text)
{
    std::string out(text);
    // Each CR and LF becomes a space, so the length is kept and "a\r\nb" reads "a  b".
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

void add_mailbox(GMimeMessage* message, GMimeAddressType type, Mailbox const& mailbox)
{
    auto const name = single_line(mailbox.name);
    auto address = GObj<InternetAddress>::adopt(internet_address_mailbox_new(name.c_str(), mailbox.address.c_str()));
    // Labels the name as UTF-8 so the library encodes a non-ASCII display name for the header.
    internet_address_set_charset(address.get(), "utf-8");
    internet_address_list_add(g_mime_message_get_addresses(message, type), address.get());
}

// The bytes as the part's content, the transfer encoding left to g_mime_object_encode.
void set_content(GMimePart* part, std::string const& bytes)
{
    auto stream = GObj<GMimeStream>::adopt(
        g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    auto wrapper = GObj<GMimeDataWrapper>::adopt(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

// A text part in UTF-8. The library's own choice of charset would label French text ISO-8859-1,
// so the bytes are set as they are and labelled here.
GObj<GMimeObject> text_part(char const* subtype, std::string const& text)
{
    auto part = GObj<GMimeTextPart>::adopt(g_mime_text_part_new_with_subtype(subtype));
    set_content(GMIME_PART(part.get()), text);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", "utf-8");
    // Returned as a plain object so parts of every kind can share one list in multipart and
    // body_of.
    return GObj<GMimeObject>::ref(GMIME_OBJECT(part.get()));
}

GObj<GMimeObject> attachment_part(OutgoingAttachment const& attachment)
{
    auto part = GObj<GMimePart>::adopt(g_mime_part_new_with_type("application", "octet-stream"));
    set_content(part.get(), attachment.contents);
    // Base64 keeps a file's bytes exact: written as 7-bit text, its line ends would become CR LF.
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    auto disposition = GObj<GMimeContentDisposition>::adopt(g_mime_content_disposition_new());
    g_mime_content_disposition_set_disposition(disposition.get(), GMIME_DISPOSITION_ATTACHMENT);
    auto const name = single_line(attachment.file_name);
    // The file name goes through single_line like every other header value it lands in.
    g_mime_content_disposition_set_parameter(disposition.get(), "filename", name.c_str());
    g_mime_object_set_content_disposition(GMIME_OBJECT(part.get()), disposition.get());
    return GObj<GMimeObject>::ref(GMIME_OBJECT(part.get()));
}

GObj<GMimeObject> multipart(char const* subtype, std::vector<GObj<GMimeObject>> const& parts)
{
    auto multipart = GObj<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype(subtype));
    for (auto const& part : parts)
        g_mime_multipart_add(multipart.get(), part.get());
    return GObj<GMimeObject>::ref(GMIME_OBJECT(multipart.get()));
}

// Shapes: text/plain alone; with HTML, multipart/alternative of the plain part then the HTML part;
// when mixed is set, multipart/mixed with that body first and then each attachment. Attachments
// are added only when mixed is set.
GObj<GMimeObject> body_of(OutgoingMessage const& message)
{
    GObj<GMimeObject> body = text_part("plain", message.text);
    if (!message.html.empty())
        body = multipart("alternative", { body, text_part("html", message.html) });
    if (message.mixed) {
        std::vector<GObj<GMimeObject>> parts { body };
        for (auto const& attachment : message.attachments)
            parts.push_back(attachment_part(attachment));
        body = multipart("mixed", parts);
    }
    return body;
}

FormatOptionsPtr crlf_options()
{
    FormatOptionsPtr options(g_mime_format_options_new());
    // DOS newlines make every line end in CR LF, the form SMTP carries.
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    return options;
}

} // namespace

std::string mailbox_header_value(Mailbox const& mailbox)
{
    init_library_once();
    auto const name = single_line(mailbox.name);
    auto address = GObj<InternetAddress>::adopt(internet_address_mailbox_new(name.c_str(), mailbox.address.c_str()));
    internet_address_set_charset(address.get(), "utf-8");
    auto const options = crlf_options();
    // TRUE asks for the encoded form, fit for a header. When no string comes back, the bare
    // address is used.
    GCharPtr text(internet_address_to_string(address.get(), options.get(), TRUE));
    return text ? std::string(text.get()) : mailbox.address;
}

std::string random_message_id_left()
{
    // The 16 bytes give a 32-character lowercase hexadecimal string.
    unsigned char bytes[16] {};
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // The identifier only has to be unique; the clock is a fair stand-in for a failed generator.
        auto const now = std::chrono::system_clock::now().time_since_epoch().count();
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(now >> ((i % 8) * 8));
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

Result<BuiltMessage> build_message(OutgoingMessage const& message, std::chrono::system_clock::time_point now,
    std::string const& message_id_left)
{
    init_library_once();
    BuiltMessage built;
    // The envelope sender is Sender when set, else From. The recipients are every To, Cc and Bcc
    // address, while only To and Cc become headers below, so Bcc addresses reach the server
    // without showing in the message.
    built.envelope.sender = message.sender ? message.sender->address : message.from.address;
    for (auto const* list : { &message.to, &message.cc, &message.bcc }) {
        for (auto const& mailbox : *list)
            built.envelope.recipients.push_back(mailbox.address);
    }
    if (built.envelope.sender.empty())
        return Error { "missing source address, invalid envelope" };
    if (built.envelope.recipients.empty())
        return Error { "missing destination address, invalid envelope" };

    // FALSE leaves out the library's preset header set, so each header comes from the steps below.
    auto mime = GObj<GMimeMessage>::adopt(g_mime_message_new(FALSE));
    auto* object = GMIME_OBJECT(mime.get());
    add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_FROM, message.from);
    auto const subject = single_line(message.subject);
    g_mime_message_set_subject(mime.get(), subject.c_str(), "utf-8");
    if (message.sender)
        add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_SENDER, *message.sender);
    for (auto const& mailbox : message.to)
        add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_TO, mailbox);
    for (auto const& mailbox : message.cc)
        add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_CC, mailbox);
    if (message.reply_to)
        add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_REPLY_TO, *message.reply_to);
    for (auto const& [name, value] : message.extra_headers) {
        auto const line = single_line(value);
        g_mime_object_append_header(object, name.c_str(), line.c_str(), "utf-8");
    }
    g_mime_object_append_header(object, "MIME-Version", "1.0", nullptr);

    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    DateTimePtr utc(g_date_time_new_from_unix_utc(seconds));
    // A failed time conversion leaves the message without a Date header rather than failing the
    // build.
    DateTimePtr local(utc ? g_date_time_to_local(utc.get()) : nullptr);
    if (local)
        g_mime_message_set_date(mime.get(), local.get());
    // The domain is whatever follows the last '@' of the envelope sender. An address without one
    // leaves the text after the '@' empty.
    auto const message_id = message_id_left + "@" + std::string(Mailbox { {}, built.envelope.sender }.domain());
    g_mime_message_set_message_id(mime.get(), message_id.c_str());

    auto body = body_of(message);
    g_mime_message_set_mime_part(mime.get(), body.get());
    // Encoding runs after the body is attached, so every part gets a transfer encoding fit for
    // 7-bit transport where its content needs one.
    g_mime_object_encode(object, GMIME_ENCODING_CONSTRAINT_7BIT);

    auto const options = crlf_options();
    auto stream = GObj<GMimeStream>::adopt(g_mime_stream_mem_new());
    if (g_mime_object_write_to_stream(object, options.get(), stream.get()) < 0)
        return Error { "failed to write the message" };
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The bytes are copied out of the stream's array before stream releases it at return.
    built.bytes.assign(reinterpret_cast<char const*>(bytes->data), bytes->len);
    return built;
}

} // namespace vone::mail
