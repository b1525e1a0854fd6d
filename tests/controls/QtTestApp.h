#pragma once
// One QApplication for a test program, on the offscreen platform, made
// before the first test runs.
#include <QApplication>
#include <gtest/gtest.h>

namespace wktest {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "controls_test";
        static char* argv[] = {name, nullptr};
        if (!qApp) app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace wktest
