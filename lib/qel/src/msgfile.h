// The lookup of the error path's own texts.
#pragma once

#include "qel/message.h"

/// MsgText without recording error 407: the headings and formats of the error path use it, so
/// that describing an error never displaces the error being described.
std::string MsgTextUnchecked(MessageNumber number);
