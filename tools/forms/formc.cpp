// Compiles the form sources of resources/forms/ into the system form file MERO.MNU.
//
//   formc OUTPUT SOURCE...
//
// The sources' format is in lib/forms/include/forms/formsource.h. Every error names the file and
// line, and no output is written then; the output is written beside its final name and renamed
// into place, so a failed build never leaves half a form file.
#include "forms/formsource.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: formc OUTPUT SOURCE...\n";
        return 2;
    }
    std::vector<FormDef> forms;
    for (int i = 2; i < argc; ++i) {
        std::string text, error;
        if (!ReadText(argv[i], text)) {
            std::cerr << argv[i] << ": cannot be read\n";
            return 1;
        }
        std::vector<FormDef> some = FormParseSource(text, argv[i], error);
        if (!error.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        forms.insert(forms.end(), some.begin(), some.end());
    }
    std::string error;
    const auto file = FormEncodeFile(forms, error);
    if (!file) {
        std::cerr << "formc: " << error << "\n";
        return 1;
    }
    if (!WriteFile(argv[1], *file)) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
