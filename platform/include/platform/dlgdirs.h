// The default directories of the file dialogs: where each kind of file prompt opens.
//
// Directories are native UTF-8 paths, kept as given. A kind without a directory of its own opens
// in the common one (kind ""), which is empty until set: the prompt then opens in the current
// working directory.
#pragma once

#include <string>
#include <string_view>

/// The directory that prompts of this kind open in.
std::string DlgDefaultDir(std::string_view kind = {});

/// Sets the directory of a kind ("" the common one); an empty path removes a kind's own directory.
void DlgSetDefaultDir(std::string_view kind, std::string_view path);
