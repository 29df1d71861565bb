// Runs a test under a locale whose decimal separator is ',' (de_DE.UTF-8), restoring the locale
// afterwards; number texts of the program must not notice.
#pragma once

#include <clocale>
#include <gtest/gtest.h>
#include <string>

class CommaLocale : public testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
        ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};
