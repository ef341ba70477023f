// XmlPullReader against libxml2's xmlTextReader on well-formed documents without the quirks the office
// readers rely on: both must see the same elements, attributes, texts, CDATA, comments and
// processing instructions.
#include "documents/xml_pull_reader.h"
#include "documents/zip_reader.h"

#include "package_builder.h"

#include <gtest/gtest.h>
#include <libxml/xmlreader.h>

#include <string>
#include <vector>

namespace vone::docs {
namespace {

using Trace = std::vector<std::string>;

// Adjacent text pieces go into one "T " line, so the trace does not depend on how either reader
// splits a run of text. For example "a" then "b" gives "T ab". A CDATA, comment or element line
// ends the run.
void add_text(Trace& trace, std::string const& text)
{
    if (!trace.empty() && trace.back().starts_with("T "))
        trace.back().append(text);
    else
        trace.push_back("T " + text);
}

// libxml2 hands back a null pointer for a node without a value, and this turns it into an empty
// string.
std::string as_text(xmlChar const* value) { return value ? reinterpret_cast<char const*>(value) : ""; }

// Replays the document through libxml2's reader into the line format our_trace also produces. "S"
// or "e" starts an element and lists its attributes, "E" ends it, "T" is text, "C" CDATA, "c" a
// comment and "P" a processing instruction as name|data.
Trace libxml2_trace(std::string const& xml)
{
    Trace trace;
    xmlTextReaderPtr reader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from functions that
    // return void.
    EXPECT_NE(reader, nullptr);
    if (!reader)
        return trace;
    int status;
    // xmlTextReaderRead gives 1 per node, 0 at a clean end and -1 on error. Either of the last two
    // leaves the loop, and the status is checked below.
    while ((status = xmlTextReaderRead(reader)) == 1) {
        int const type = xmlTextReaderNodeType(reader);
        std::string const name = as_text(xmlTextReaderConstName(reader));
        switch (type) {
        case XML_READER_TYPE_ELEMENT: {
            // The emptiness flag and the name are read while the reader is still on the element.
            // The attribute walk below moves it onto the attribute nodes.
            bool const empty = xmlTextReaderIsEmptyElement(reader);
            std::string line = (empty ? "e " : "S ") + name;
            while (xmlTextReaderMoveToNextAttribute(reader) == 1)
                line += " " + as_text(xmlTextReaderConstName(reader)) + "=" + as_text(xmlTextReaderConstValue(reader));
            trace.push_back(line);
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            trace.push_back("E " + name);
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            // Only text inside an element is kept. our_trace applies the same rule through its own
            // depth counter.
            if (xmlTextReaderDepth(reader) > 0)
                add_text(trace, as_text(xmlTextReaderConstValue(reader)));
            break;
        case XML_READER_TYPE_CDATA:
            trace.push_back("C " + as_text(xmlTextReaderConstValue(reader)));
            break;
        case XML_READER_TYPE_COMMENT:
            trace.push_back("c " + as_text(xmlTextReaderConstValue(reader)));
            break;
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            trace.push_back("P " + name + "|" + as_text(xmlTextReaderConstValue(reader)));
            break;
        default:
            break;
        }
    }
    // The documents are meant to be well-formed, so a -1 here fails the test even if both traces
    // agree.
    EXPECT_EQ(status, 0) << "libxml2 refused the document";
    xmlFreeTextReader(reader);
    return trace;
}

// XmlPullReader reports no depth, so depth counts open Start events; Empty leaves it unchanged.
// This gives the same depth > 0 filter for text that libxml2_trace uses.
Trace our_trace(std::string const& xml)
{
    Trace trace;
    XmlPullReader reader(xml);
    int depth = 0;
    for (;;) {
        auto event = reader.next();
        // A reader error both fails the test and ends the trace, so the comparison below shows
        // where the events stopped.
        EXPECT_TRUE(event) << event.error().text;
        if (!event || event->kind == XmlEventKind::EndOfInput)
            return trace;
        switch (event->kind) {
        case XmlEventKind::Start:
        case XmlEventKind::Empty: {
            std::string line = (event->kind == XmlEventKind::Empty ? "e " : "S ") + std::string(event->name);
            // libxml2 resolves references in attribute values; the comparison does the same on our side.
            for (auto const& attribute : xml_attributes(*event))
                line += " " + std::string(attribute.name) + "=" + xml_unescape(attribute.value).value_or("?");
            trace.push_back(line);
            if (event->kind == XmlEventKind::Start)
                ++depth;
            break;
        }
        case XmlEventKind::End:
            trace.push_back("E " + std::string(event->name));
            --depth;
            break;
        case XmlEventKind::Text:
            if (depth > 0)
                add_text(trace, xml_unescape(event->content).value_or("?"));
            break;
        case XmlEventKind::CData:
            // CDATA content has no references, so it is compared as written.
            trace.push_back("C " + std::string(event->content));
            break;
        case XmlEventKind::Comment:
            trace.push_back("c " + std::string(event->content));
            break;
        case XmlEventKind::ProcessingInstruction:
            trace.push_back("P " + std::string(event->name) + "|" + std::string(event->content));
            break;
        default:
            break;
        }
    }
}

// Covers an XML declaration, namespaced names, predefined and numeric references in text and
// attributes, comments, CDATA, a processing instruction, mixed content and raw multi-byte UTF-8.
TEST(XmlDifferential, HandWrittenDocuments)
{
    std::string const documents[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?><a/>)",
        R"(<r xmlns:w="urn:w"><w:p w:val='x' b="1 &amp; 2"><w:t>a &lt; b &#233;&#x1F600;</w:t><w:br/></w:p></r>)",
        "<?xml version=\"1.0\"?>\n<!-- head -->\n<r>\n  <a>text</a>\n  <![CDATA[<not markup> & ]]>\n<?pi some data?></r>\n",
        R"(<r><a></a><b x="&quot;q&quot;" y="&apos;"/>mixed<c>deep<d>er</d></c>tail</r>)",
        "<r>caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x98\x80</r>",
    };
    for (auto const& xml : documents) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(our_trace(xml), libxml2_trace(xml));
    }
}

TEST(XmlDifferential, PartsOfPackagesMadeByOtherPrograms)
{
    for (auto const name : { "python-docx.docx", "libreoffice.docx", "libreoffice.xlsx", "libreoffice.pptx", "openpyxl.xlsx" }) {
        // A failed open stops this test, because the loop below needs the archive.
        auto archive = ZipReader::open(test::fixture_path(name), { "{}", "{}" });
        ASSERT_TRUE(archive) << archive.error().text;
        for (std::size_t i = 0; i < archive->entry_count(); ++i) {
            auto const entry = archive->entry_name(i);
            // Entries whose name cannot be read, and parts that are neither .xml nor .rels, are
            // skipped.
            if (!entry || !(entry->ends_with(".xml") || entry->ends_with(".rels")))
                continue;
            SCOPED_TRACE(std::string(name) + ":" + *entry);
            auto const text = archive->read_text(i).text;
            EXPECT_EQ(our_trace(text), libxml2_trace(text));
        }
    }
}

} // namespace
} // namespace vone::docs
