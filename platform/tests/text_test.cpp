/*
 * Checks conversion between stored Windows-1252 text and UTF-8, including input that is already
 * UTF-8.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

TEST(Text, Windows1252BytesBecomeUtf8AndBack)
{
    // The literal is split because the letter a would otherwise be read as a further hex digit of
    // the escape.
    const std::string stored = "Do\xF1"
                               "a Ana \x80"; // ñ and the euro sign in Windows-1252
    EXPECT_EQ(TextToUtf8(stored), "Do\xC3\xB1"
                                  "a Ana \xE2\x82\xAC");
    EXPECT_EQ(TextFromUtf8(TextToUtf8(stored)), stored);
}

TEST(Text, ValidUtf8IsShownAsItIsAndKeptWhenItDoesNotFit)
{
    const std::string greek = "\xCE\xA9mega"; // Ω has no Windows-1252 code
    EXPECT_EQ(TextToUtf8(greek), greek);
    EXPECT_EQ(TextFromUtf8(greek), greek);
    EXPECT_EQ(TextToUtf8("plain"), "plain");
}

TEST(Text, OverlongAndSurrogateFormsAreNotUtf8)
{
    // C0 AF is an overlong slash, so each byte is converted singly as Windows-1252.
    EXPECT_EQ(TextToUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
    EXPECT_EQ(TextToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
}
