// What every whole-file operation shows and asks of the progress dialog: a first line that names
// the file being worked on, and one step a record with Cancel polled unless the caller said not to.
#pragma once

#include "qel/message.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fops {

/// The message's text formatted with the file's name and extension in upper case ("COUNTIES.ZGX").
std::string ProgressText(MessageNumber message, std::string_view path);

/// Reports one more record handled; true when the run is to stop for Cancel. With `noPoll` Cancel
/// is neither asked nor obeyed: a press of it does not stop the run.
bool StepCancelled(std::int32_t handled, bool noPoll);

} // namespace fops
