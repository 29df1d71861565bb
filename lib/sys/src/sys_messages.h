// Numbers of the texts in resources/messages/sys.msg that the system services fetch. They mirror
// the header that the build generates from that file and give way to it once it is generated.
#pragma once

#include "qel/message.h"

inline constexpr MessageNumber kMsgMemErrorCaption{32256};
inline constexpr MessageNumber kMsgMemDamagedFree{32257};
inline constexpr MessageNumber kMsgMemDamagedRealloc{32258};
inline constexpr MessageNumber kMsgTextFace0{17168};
inline constexpr MessageNumber kMsgDateFormatMdy{18176};
inline constexpr MessageNumber kMsgCodedName0{2560};
