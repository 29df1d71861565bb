// The host's answer to file prompts: a script that prints into a PDF file, or runs a command that
// asks for a file, names the file through its hook instead of a person choosing it.
#include "cmd/exports.h"
#include "platform/filedialog.h"

#include <array>
#include <filesystem>
#include <string>

TAVOR_API void TavorSetFileHook(TavorFileHook hook, void* context)
{
    if (hook == nullptr) {
        FileDlgSetResponder({});
        return;
    }
    FileDlgSetResponder([hook, context](FileDialog& dialog) {
        const std::string folder = FileDlgDirectory(dialog);
        const std::string suggested = FileDlgFileName(dialog);
        std::array<char, TAVOR_TEXT_SIZE> buffer{};
        TavorText path{buffer.data(), static_cast<int32_t>(buffer.size())};
        // The hook may leave the buffer without its NUL: the last byte stays 0.
        if (hook(folder.c_str(), suggested.c_str(), &path, context) != 1 || buffer[0] == '\0' ||
            buffer.back() != '\0') {
            FileDlgCancel(dialog);
            return;
        }
        // The dialog takes a folder and a name in it.
        const std::filesystem::path chosen(buffer.data());
        if (chosen.has_parent_path())
            FileDlgSetDirectory(dialog, chosen.parent_path().string());
        FileDlgSetFileName(dialog, chosen.filename().string());
        FileDlgPressOk(dialog);
    });
}
