/*
 * Checks the search for a window by its title, the wait for a window to appear and the activation
 * of the one found. FakeWindows supplies the window list and records activations, and a TWaitClock
 * made of two lambdas replaces real time, so the ten-second wait passes at once. The number 0
 * stands for no window throughout.
 */
#include "platform/system/WindowFinder.h"

#include <gtest/gtest.h>

#include "SystemTestSupport.h"

using namespace platform;

namespace {

// A desktop of a fixed window list that notes what was activated.
class FakeWindows : public TWindowSystem {
public:
    std::vector<TTopWindow> Windows;
    std::vector<TWindowId> Activated;
    int Listings = 0;
    std::vector<TTopWindow> TopWindows() override {
        ++Listings;
        return Windows;
    }
    void Activate(TWindowId window) override { Activated.push_back(window); }
};

TEST(WindowFinder, TitlesAreMatchedUpperCasedFromTheTop) {
    FakeWindows desktop;
    desktop.Windows = {{1, ""},
                       {2, "Terminal"},
                       {3, "AutoCAD 2000 - [a.dwg]"},
                       {4, "AutoCAD 2000"},
                       {5, "\xC3\xA9t\xC3\xA9 - Notes"}};
    // Windows 3 and 4 both match; the earlier one in the list wins.
    EXPECT_EQ(FindWindowByTitle(desktop, "autocad"), 3u);
    EXPECT_EQ(FindWindowByTitle(desktop, ""), 2u) << "a window without a title is skipped";
    // The bytes are UTF-8 for small and capital e with acute accent, so the upper-casing has to
    // reach beyond ASCII.
    EXPECT_EQ(FindWindowByTitle(desktop, "\xC3\x89T\xC3\x89"), 5u);
    EXPECT_EQ(FindWindowByTitle(desktop, "intellicad"), 0u);
    const std::vector<std::string> both = {"Autocad", "["};
    desktop.Windows[2].Title = "AutoCAD 2000";
    desktop.Windows[3].Title = "AutoCAD 2000 - [b.dwg]";
    // All the texts must occur in one title: window 3 now lacks the bracket, so 4 is found
    // although 3 comes first.
    EXPECT_EQ(FindWindowByTitles(desktop, both), 4u);
    // Only the title's first 200 characters count (199 for several texts).
    desktop.Windows = {{7, std::string(199, 'x') + "AutoCAD"}, {8, std::string(198, 'y') + "["}};
    EXPECT_EQ(FindWindowByTitle(desktop, "x"), 7u);
    // After 199 x the A is character 200 and still counts; the u that follows is character 201 and
    // is cut off.
    EXPECT_EQ(FindWindowByTitle(desktop, "xa"), 7u);
    EXPECT_EQ(FindWindowByTitle(desktop, "xau"), 0u);
    const std::vector<std::string> bracket = {"["};
    EXPECT_EQ(FindWindowByTitles(desktop, bracket), 8u);
    // This moves the bracket from character 199 to 200, just outside the limit for several texts.
    desktop.Windows[1].Title = std::string(199, 'y') + "[";
    EXPECT_EQ(FindWindowByTitles(desktop, bracket), 0u);
    ActivateWindow(desktop, 0);
    EXPECT_TRUE(desktop.Activated.empty());
}

TEST(WindowFinder, WaitGivesUpAfterTenSecondsOrActivatesTheWindowFound) {
    FakeWindows desktop;
    int64_t now = 5000;
    int turns = 0;
    TWaitClock clock{[&] { return now; },
                     [&] {
                         ++turns;
                         now += 100;
                     }};
    const std::vector<std::string> texts = {"autocad", "["};
    // The time starts at 5000. After 100 turns it is 15000, exactly 10000 ms later and not yet too
    // long; turn 101 makes it 15100 and ends the wait.
    EXPECT_EQ(WaitForWindowByTitles(desktop, texts, clock), 0u);
    EXPECT_EQ(now, 15100) << "gives up once more than 10000 ms have passed";
    EXPECT_EQ(turns, 101);
    EXPECT_TRUE(desktop.Activated.empty());

    // The window shows up while the program waits.
    turns = 0;
    // The time stands still in this version, so the wait can end only by finding the window, which
    // the third turn adds.
    clock.ProcessMessages = [&] {
        if (++turns == 3) desktop.Windows = {{9, "AutoCAD - [a.dwg]"}};
    };
    EXPECT_EQ(WaitForWindowByTitles(desktop, texts, clock), 9u);
    EXPECT_EQ(desktop.Activated, std::vector<TWindowId>{9});
}

TEST(WindowFinder, DesktopWithoutX11HasNoWindows) {
    qeltest::App();  // a core application: no display server at all
    auto desktop = MakeDesktopWindowSystem();
    EXPECT_TRUE(desktop->TopWindows().empty());
    EXPECT_EQ(FindWindowByTitle(*desktop, "a"), 0u);
}

}  // namespace
