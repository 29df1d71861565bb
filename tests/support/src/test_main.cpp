// The main of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // An explicit QT_QPA_PLATFORM (xcb under Xvfb, say) is honoured; otherwise stay off-screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
