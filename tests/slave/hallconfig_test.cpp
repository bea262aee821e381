// The hall display's and the desk's part of the hall's configuration file.
#include "hall/hallconfig.h"

#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

TEST(HallDisplayConfig, TheDisplayAndTheDeskAreReadAndBadValuesRefusedWithTheirPlace)
{
    // Starting from the defaults leaves every key the JSON omits at its default value.
    hall::THallConfig config = hall::DefaultHallConfig();
    QString error;
    // The file name given here is the place that error messages name, as "hall.json: display"
    // below shows.
    ASSERT_TRUE(hall::ReadHallConfig(R"({"display": {"clock1Group": "239.1.2.3", "clock2Group": "",
                                        "interface": "127.0.0.9", "page": "/hall"},
                                        "desk": {"buttons": 24, "device": "uinput"}})",
                                     u"hall.json"_s, config, error))
        << error.toStdString();
    EXPECT_EQ(config.Display.Clock1Group, "239.1.2.3");
    // An empty group is accepted and stays empty.
    EXPECT_TRUE(config.Display.Clock2Group.isEmpty());
    EXPECT_EQ(config.Display.Interface, u"127.0.0.9"_s);
    EXPECT_EQ(config.Display.Page, "/hall");
    EXPECT_EQ(config.Desk.Buttons, 24);
    EXPECT_EQ(config.Desk.Device, u"uinput"_s);

    const std::pair<const char*, const char*> refused[] = {
        {R"({"display": {"clock1Group": "10.0.0.1"}})", "display: 10.0.0.1 is not a multicast"},
        {R"({"display": {"page": "display"}})", "must start with '/'"},
        {R"({"display": {"groups": []}})", "hall.json: display"},
        {R"({"desk": {"buttons": 0}})", "hall.json: desk"},
        {R"({"desk": {"device": "serial"}})", "the device is \"uinput\" or none"},
        {R"({"desk": {"device": "uinput", "buttons": 65}})", "at most 64 buttons"},
    };
    for (const auto& [json, problem] : refused) {
        // A fresh config for each case keeps what one case read from reaching the next.
        hall::THallConfig other = hall::DefaultHallConfig();
        // Cleared so the next check cannot match the message left by the previous case.
        error.clear();
        EXPECT_FALSE(hall::ReadHallConfig(json, u"hall.json"_s, other, error)) << json;
        EXPECT_TRUE(error.contains(QLatin1String(problem))) << error.toStdString();
    }
}

} // namespace
} // namespace farbidder::test
