// Numbers of the texts in resources/messages/sys.msg, for the system services' own sources.
#pragma once

#include "qel/message.h"

// Names the consecutive message numbers 28928 to 28938, so that sources can refer to a text by
// constant. The values have to agree with the message resource, because the number alone
// identifies a text.
inline constexpr MessageNumber kMsgVmAbortCaption{28928};
inline constexpr MessageNumber kMsgVmFaultCaption{28929};
inline constexpr MessageNumber kMsgVmUninitializedPage{28930};
inline constexpr MessageNumber kMsgVmSwapReadFailed{28931};
inline constexpr MessageNumber kMsgVmSwapWriteFailed{28932};
inline constexpr MessageNumber kMsgVmReadOnlyWritten{28933};
inline constexpr MessageNumber kMsgVmBlockDamaged{28934};
inline constexpr MessageNumber kMsgVmBlock2Damaged{28935};
inline constexpr MessageNumber kMsgVmAllocBeforeInit{28936};
inline constexpr MessageNumber kMsgNoMoreSwapFiles{28937};
inline constexpr MessageNumber kMsgWildCompileFailed{28938};
