// The key-macro file: the texts that the macro keys (F1 to F12, Alt with a letter or a digit)
// play, kept in a token file that the user may edit.
//
// The file is a token file of the key-macro kind holding one form-state block; its first list
// holds one macro text per macro key, in the order of KeyMacroKeys(), and its second a title per
// macro. The file is looked up in the user directory, then in the system directory, by its exact
// name and then ignoring case.
#pragma once

/// (Re)loads the key-macro file into the key input. A file that is not found or whose status
/// cannot be had changes nothing; so does a file whose modification time is the one of the last
/// load. Otherwise the macros are cleared and replaced by the file's (none when it cannot be
/// read).
void KeyMacroLoad();
