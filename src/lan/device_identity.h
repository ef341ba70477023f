// The identity this computer's media server announces to the network: one UUID per installation, so
// that two computers on one network are two devices for a television.
#pragma once

#include <string>
#include <string_view>

namespace vone::lan {

// The store document that keeps the UUID.
inline constexpr std::string_view DEVICE_IDENTITY_DOCUMENT = "lan_media_device";

// The device UUID (36 lower-case characters, without "uuid:"): the one kept in the data folder, or a
// new random one (version 4) saved there on first use. When it cannot be saved the new one still
// serves this run.
std::string dlna_device_uuid();

// Whether a text is a UUID in the lower-case 8-4-4-4-12 form.
bool is_uuid_text(std::string_view text);

// A fresh random version-4 UUID in that form.
std::string random_uuid();

} // namespace vone::lan
