// XmlPullReader: one event at a time over XML text held in memory, with no tree, no DTD and no
// entity machinery (so no external entities and no entity expansion).
//
// The office readers need what general-purpose XML libraries do not give: attribute values exactly
// as written (w:ascii="A&amp;B" stays so), an unknown entity in a text that skips only that text,
// a malformed or duplicate attribute that is passed over, and an empty element ("<w:br/>") kept
// apart from a start and end tag pair ("<w:br></w:br>").
#pragma once

#include "core/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::docs {

enum class XmlEventKind {
    Start,                 // <name ...>
    End,                   // </name>
    Empty,                 // <name .../>, one event
    Text,                  // raw text between markup, not unescaped
    CData,                 // <![CDATA[...]]>
    Comment,               // <!--...-->
    Declaration,           // <?xml ...?>
    ProcessingInstruction, // <?target ...?>
    Doctype,               // <!DOCTYPE ...>
    EndOfInput,
};

struct XmlEvent {
    XmlEventKind kind = XmlEventKind::EndOfInput;
    std::string_view name;    // qualified name of a tag; target of a processing instruction
    std::string_view content; // a tag's attribute text; the raw text; the inside of other markup
    std::size_t offset = 0;   // byte offset of the event in the input
};

struct XmlAttribute {
    std::string_view name;  // qualified name
    std::string_view value; // as written between the quotes, no reference resolved
};

class XmlPullReader {
public:
    explicit XmlPullReader(std::string_view text);

    // The next event. A markup that is not well-formed (unclosed, an end tag that does not match the
    // open element) is an error with a short English text naming the byte offset; elements still
    // open when the input ends are not an error.
    Result<XmlEvent> next();

private:
    Result<XmlEvent> read_markup();
    Error error_at(std::size_t offset, std::string_view what) const;

    std::string_view m_text;
    std::size_t m_position = 0;
    std::vector<std::string_view> m_open;
};

// The part of a qualified name after its first ":", or the whole name.
std::string_view xml_local_name(std::string_view qualified_name);

// The well-formed attributes of a Start or Empty event, in document order. A malformed attribute
// (no "=", no quote, an unclosed quote) and a repeated name are passed over.
std::vector<XmlAttribute> xml_attributes(XmlEvent const& event);

// Text with the five predefined entities and numeric character references resolved; nothing when a
// reference cannot be resolved (another entity, an "&" without ";", a code point XML refuses).
std::optional<std::string> xml_unescape(std::string_view raw);

// The content of a Text event as XML defines it: every line end written literally (CR LF, or a CR
// alone) read as one LF, then xml_unescape. A CR written as a reference ("&#13;") stays a CR.
std::optional<std::string> xml_text_content(std::string_view raw);

} // namespace vone::docs
