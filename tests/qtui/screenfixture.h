#pragma once

#include "qtui/clockscreen.h"
#include "uisupport/pricelabel.h"
#include "runninglot.h"

#include <QColor>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace farbidder::test {

// A log folder of the test's own, in place before the screen cleans it up at its creation.
struct TestLogFolder {
    TestLogFolder() { qputenv("FARBIDDER_LOG_DIR", dir.path().toLocal8Bit()); }
    ~TestLogFolder() { qunsetenv("FARBIDDER_LOG_DIR"); }
    QTemporaryDir dir;
};

// A clock screen following clock 1 with the hall's thresholds (100, 200, 300 ms), a buyer and
// an auction name, in its own log folder and in the C locale (prices read "12.30").
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest()
    {
        QLocale::setDefault(QLocale::c());
        FollowClockOne(context);
        context.SetBuyKey = [this](quint16 key) { buyKeys.push_back(key); };
    }

    QLabel& Label(const char* name) const
    {
        auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
        if (label)
            return *label;
        ADD_FAILURE() << "no label " << name;
        return missing_;
    }
    QString Text(const char* name) const
    {
        const display::TPriceLabel* price = screen.Widgets().LblPriceValue;
        return price->objectName() == QLatin1StringView(name) ? price->Text() : Label(name).text();
    }
    QColor Background(const char* name) const
    {
        return Label(name).palette().color(QPalette::Window);
    }
    QColor Foreground(const char* name) const
    {
        return Label(name).palette().color(QPalette::WindowText);
    }

    TestLogFolder logs;
    display::TKlokSchermContext context;
    std::vector<quint16> buyKeys;
    display::TfrmGUI screen{context};

private:
    mutable QLabel missing_;
};

} // namespace farbidder::test
