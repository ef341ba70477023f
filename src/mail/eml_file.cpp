#include "eml_file.h"

#include "message_parse.h"

#include "core/sys.h"

#include <chrono>

namespace vone::mail {

Result<MailMessageDto> mail_open_eml(std::string const& path, core::SystemTime now)
{
    // A named pipe or a device given as a message file is refused at once, never waited on.
    auto const bytes = VONE_TRY(sys::read_regular_file(path));
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    auto const uid = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
    return mail_parse_message(bytes, "EML", uid, ParseMode::Full, now);
}

} // namespace vone::mail
