// What the desktop's opener is given: only an address that names its scheme, or a file that
// exists; a word or a number from a cell goes nowhere.
#include "platform/desktop.h"
#include "testsupport/tempdir.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(DesktopOpen, OnlyAnAddressWithItsSchemeOrAnExistingFileGoesOut)
{
    const TestTempDir dir;
    const std::string file = dir.Path() + "/notes on it.txt";
    TestWriteFile(file, "x");
    const struct
    {
        std::string text;
        std::optional<std::string> target;
    } cases[] = {
        {"https://example.org/a b", "https://example.org/a%20b"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {file, QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::FullyEncoded).toStdString()},
        {"9.1", std::nullopt},
        {"Denver", std::nullopt},
        {"www.example.org", std::nullopt},
        {dir.Path() + "/missing.txt", std::nullopt},
        {"c:\\\\autoexec.bat", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopTarget(c.text), c.target) << c.text;
        if (!c.target) {
            EXPECT_FALSE(DesktopOpen(c.text)) << c.text;
        }
    }
}

} // namespace
