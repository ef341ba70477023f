/*
 * Gives the media server a stable device UUID. dlna_device_uuid reads it from the store document.
 * Only when it is absent, not a string or malformed does it draw a new version-4 UUID with
 * random_uuid and try to save it. is_uuid_text is the check applied to what was stored.
 */
#include "device_identity.h"

#include "core/store.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <openssl/rand.h>
#include <random>

namespace vone::lan {

namespace {

constexpr std::string_view UUID_KEY = "uuid";

} // namespace

bool is_uuid_text(std::string_view text)
{
    // 32 hex digits and 4 dashes. Upper-case digits are rejected, so a stored value must match the
    // form random_uuid writes.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        bool const dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_place != (c == '-'))
            return false;
        if (!dash_place && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string random_uuid()
{
    std::array<unsigned char, 16> bytes {};
    // RAND_bytes returns 1 on success; otherwise std::random_device supplies the bytes instead.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += HEX[bytes[i] >> 4];
        text += HEX[bytes[i] & 0x0F];
    }
    return text;
}

std::string dlna_device_uuid()
{
    static std::mutex guard;
    // The lock makes concurrent first calls agree: the second one loads what the first saved, or
    // gets the first one's unsaved value.
    std::lock_guard lock(guard);
    auto const stored = core::load_store_json(DEVICE_IDENTITY_DOCUMENT, core::Json::object());
    if (stored.is_object()) {
        if (auto const found = stored.find(UUID_KEY); found != stored.end() && found->is_string()
            && is_uuid_text(found->get_ref<std::string const&>()))
            return found->get<std::string>();
    }
    // A UUID that could not be saved still stays the same for the rest of this run.
    static std::string unsaved;
    if (!unsaved.empty())
        return unsaved;
    auto uuid = random_uuid();
    // The saved document holds only the uuid key, replacing whatever malformed content was there.
    if (!core::save_store_json(DEVICE_IDENTITY_DOCUMENT, core::Json { { std::string(UUID_KEY), uuid } }))
        unsaved = uuid;
    return uuid;
}

} // namespace vone::lan
