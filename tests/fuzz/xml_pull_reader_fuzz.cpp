// libFuzzer target: the pull XML reader and its attribute and reference helpers on any bytes.
#include "documents/xml_pull_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    vone::docs::XmlPullReader reader(text);
    // Every event consumes at least one byte, so the loop ends within size + 1 turns.
    for (std::size_t turn = 0; turn <= size; ++turn) {
        auto event = reader.next();
        if (!event || event->kind == vone::docs::XmlEventKind::EndOfInput)
            break;
        (void)vone::docs::xml_local_name(event->name);
        if (event->kind == vone::docs::XmlEventKind::Start || event->kind == vone::docs::XmlEventKind::Empty) {
            for (auto const& attribute : vone::docs::xml_attributes(*event))
                (void)vone::docs::xml_unescape(attribute.value);
        } else if (event->kind == vone::docs::XmlEventKind::Text) {
            (void)vone::docs::xml_unescape(event->content);
        }
    }
    return 0;
}
