// The six office document commands: read and write DOCX, XLSX and PPTX packages.
#pragma once

#include "core/dispatcher.h"

namespace vone::docs {

void bind_office_commands(core::CommandBindings& bindings);

} // namespace vone::docs
