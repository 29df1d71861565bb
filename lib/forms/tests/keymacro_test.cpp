#include "fixture.h"
#include "forms/keymacro.h"

#include <chrono>
#include <filesystem>

namespace {

constexpr int kAltA = 12; // the macro keys: F1 to F12, then Alt+A

class KeyMacros : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        StartWithSystemForms();
        KeySetSource([this](bool) {
            if (pressed_.empty())
                return kKeyNone;
            const KeyCode key = pressed_.front();
            pressed_.erase(pressed_.begin());
            return key;
        });
    }

    /// Presses the macro key and gives the keys that KeyGet then delivers, up to the first 0.
    std::string Play(int macroKey)
    {
        pressed_ = {KeyMacroKeys()[static_cast<std::size_t>(macroKey)]};
        std::string keys;
        for (KeyCode key = KeyGet(); key != kKeyNone; key = KeyGet())
            keys += key > 0 && key < 256 ? std::string(1, static_cast<char>(key))
                                         : "<" + std::to_string(key) + ">";
        return keys;
    }

    std::string WriteMacros(const std::string& name, const std::string& macros)
    {
        return WriteFile("user/" + name, "TokVfy { 4096 1 }\nKeyMacros {\n   Macros { " + macros +
                                             " }\n   Titles { \"Greeting\" }\n }\n");
    }

private:
    std::vector<KeyCode> pressed_;
};

} // namespace

TEST_F(KeyMacros, TheFileFillsTheMacroKeysInTheirOrder)
{
    // Found ignoring case; macro i belongs to macro key i.
    WriteMacros("KEYMACRO.TOK",
                "\"hi{cr}\"\n  \"\"\n  F3\n  \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" alt-a");
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "hi\r");
    EXPECT_EQ(Play(2), "F3");
    EXPECT_EQ(Play(kAltA), "alt-a");
    EXPECT_EQ(Play(1), "<" + std::to_string(KeyMacroKeys()[1]) + ">") << "an empty macro plays nothing";
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyMacros, AFileIsReadAgainOnlyWhenItChanged)
{
    const std::string path = WriteMacros("keymacro.tok", "first");
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "first");

    KeySetMacros({"mine"});
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "mine") << "an unchanged file is not read again";

    WriteMacros("keymacro.tok", "second");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "second");

    // A file that cannot be read any more clears the macros; one that is gone changes nothing.
    WriteFile("user/keymacro.tok", "TokVfy { 4096 1 }\nKeyMacros { Macros { \"unclosed\" }\n");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(4));
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "<" + std::to_string(KeyMacroKeys()[0]) + ">");
    KeySetMacros({"kept"});
    std::filesystem::remove(path);
    KeyMacroLoad();
    EXPECT_EQ(Play(0), "kept");
}
