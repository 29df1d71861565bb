// The progress line and step of the whole-file operations. See progressstep.h.
#include "progressstep.h"

#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/progress.h"

namespace fops {

std::string ProgressText(MessageNumber message, std::string_view path)
{
    const PathParts parts = PathSplit(std::string(path));
    std::string name = parts.name + parts.ext;
    CaseUpperStr(name);
    return MsgFormat(message, name);
}

bool StepCancelled(std::int32_t handled, bool noPoll)
{
    // The count goes out in every case; only its answer, the cancel flag, is ignored.
    const bool cancelled = ProgUpdate(handled);
    return !noPoll && (cancelled || ProgCancelled());
}

} // namespace fops
