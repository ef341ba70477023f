// Message files opened from disk.
#pragma once

#include "mail_records.h"

#include "core/clock.h"
#include "core/result.h"

#include <string>

namespace vone::mail {

// The whole message of the file, in folder "EML", with the low 32 bits of the current Unix time in
// seconds as its number. Any content gives a record; only a file that cannot be read is an error,
// with the system's text.
Result<MailMessageDto> mail_open_eml(std::string const& path, core::SystemTime now);

} // namespace vone::mail
