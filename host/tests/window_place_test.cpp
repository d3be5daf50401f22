// Where a page window goes: never past the screen's available area, where the
// user put it while it fits there, centred otherwise; the place is kept per
// window for the run and, through the store, for the next run on the same
// screen.

#include "app/PageWindow.h"
#include "app/PageWindowPlace.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
using placement::Place;
using placement::ScreenArea;

namespace {

const QRect Screen1366(0, 0, 1366, 728);  // a 1366 x 768 screen with a 40 px task bar

TEST(WindowFit, ShrinksEvenlyToTheAvailableAreaAndZoomsThePageByAsMuch) {
    struct Case {
        const char *what;
        QSizeF requested;
        QRect area;
        QSize size;
        double zoom;
    };
    const Case cases[] = {
        {"fits: unchanged, fractions rounded", {365.63, 485.63}, Screen1366, {366, 486}, 1.0},
        {"exactly the area", {1366, 728}, Screen1366, {1366, 728}, 1.0},
        {"too tall: the uploader", {550, 800}, Screen1366, {500, 728}, 728.0 / 800},
        {"too wide and too tall: the tighter side wins", {1000, 700}, QRect(0, 0, 500, 600), {500, 350}, 0.5},
        {"scale 1.25 on 1366 x 768", {850, 692}, QRect(0, 0, 1093, 614), {754, 614}, 614.0 / 692},
        {"no screen known: unchanged", {550, 800}, QRect(), {550, 800}, 1.0},
    };
    for (const Case &c : cases) {
        const placement::Fitted f = placement::fit(c.requested, c.area);
        EXPECT_EQ(f.size, c.size) << c.what;
        EXPECT_DOUBLE_EQ(f.zoom, c.zoom) << c.what;
        if (c.area.isValid()) {
            EXPECT_TRUE(placement::fits(c.area.topLeft(), f.size, c.area)) << c.what;
        }
    }
}

TEST(WindowPlace, TheUsersPlaceWhileItFitsOnThatScreenOtherwiseCentred) {
    const std::vector<ScreenArea> screens{{"left 1366x768+0+0", Screen1366},
                                          {"right 1920x1080+1366+0", QRect(1366, 0, 1920, 1040)}};
    const QSize size(510, 700);
    const QPoint centred = placement::centred(size, Screen1366);
    EXPECT_EQ(centred, QPoint(428, 14));
    struct Case {
        const char *what;
        std::optional<Place> chosen;
        QPoint expected;
    };
    const Case cases[] = {
        {"never moved", std::nullopt, centred},
        {"moved on this screen", Place{{40, 20}, "left 1366x768+0+0"}, {40, 20}},
        {"moved to the other screen", Place{{1500, 100}, "right 1920x1080+1366+0"}, {1500, 100}},
        {"would reach below the area", Place{{40, 100}, "left 1366x768+0+0"}, centred},
        {"would reach past the right edge", Place{{900, 0}, "left 1366x768+0+0"}, centred},
        {"the point lies on another screen than the one it was chosen on",
         Place{{1500, 100}, "left 1366x768+0+0"}, centred},
        {"chosen on a screen that is gone (other resolution)", Place{{40, 20}, "left 1280x720+0+0"}, centred},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placement::place(size, c.chosen, screens, Screen1366), c.expected) << c.what;
}

TEST(WindowPlace, StoredTextRoundTripsAndAnythingElseIsNoPlace) {
    const Place p{{-20, 35}, "HDMI-1 1920x1080+0+0"};
    const auto back = placement::decode(placement::encode(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->topLeft, p.topLeft);
    EXPECT_EQ(back->screen, p.screen);
    for (const char *bad : {"", "garbage", "[]", R"({"x":1,"y":2})", R"({"x":"1","y":2,"screen":"s"})",
                            R"({"x":1e300,"y":2,"screen":"s"})"})
        EXPECT_FALSE(placement::decode(QString::fromUtf8(bad))) << bad;
}

// The main and secondary windows' placement, on plain windows: where a window
// goes does not depend on what it shows (and a shown web view cannot render
// on the test's offscreen platform).
struct Windows {
    explicit Windows(std::shared_ptr<Store> store) : places(std::move(store)) {
        for (auto &[w, keeper] : {std::pair{&main, &mainKeeper}, std::pair{&secondary, &secondaryKeeper}}) {
            w->setFixedSize(300, 200);
            keeper->setPlaces(&places);
        }
    }
    WindowPlaces places;
    QWidget main, secondary;
    PlaceKeeper &mainKeeper = *new PlaceKeeper(main, QStringLiteral("main"));
    PlaceKeeper &secondaryKeeper = *new PlaceKeeper(secondary, QStringLiteral("secondary"));
};

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(PageWindowPlacement, APageTallerThanTheScreenGetsAWindowInsideIt) {
    QWebEngineProfile profile;
    PageWindow w(QStringLiteral("main"), &profile);
    const QRect area = available();
    w.move(area.topLeft() + QPoint(5, 5));
    w.setLogicalSize(550, area.height() + 200);
    EXPECT_TRUE(area.contains(w.geometry())) << w.geometry().height() << " in " << area.height();
    EXPECT_LT(w.zoomFactor(), 1.0);
    // The page's layout keeps the height it asked for.
    EXPECT_NEAR(w.height() / w.zoomFactor(), area.height() + 200, 2.0);

    // A page that fits again is drawn at its own size.
    w.setLogicalSize(300, 200);
    EXPECT_EQ(w.size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.0);
}

TEST(PageWindowPlacement, AMovedWindowStaysMovedPerWindowAndAcrossRuns) {
    ScopedWorkDir wd;
    const auto store = Store::open(wd.file("store")).value();
    ASSERT_TRUE(store);
    {
        Windows windows(store);
        for (auto [w, keeper] : {std::pair{&windows.main, &windows.mainKeeper},
                                 std::pair{&windows.secondary, &windows.secondaryKeeper}}) {
            keeper->place();
            w->show();
            EXPECT_EQ(w->pos(), placement::centred(w->size(), available()));
        }

        windows.main.move(available().topLeft() + QPoint(10, 20));  // not the keeper's move: the user's
        ASSERT_TRUE(waitUntil(
            [&] { return store->read(keys::windowPlace("main")).valueOr(std::nullopt).has_value(); }));

        // The next page, of another size, goes where the user put the window.
        windows.main.setFixedSize(320, 240);
        windows.mainKeeper.place();
        EXPECT_EQ(windows.main.pos(), available().topLeft() + QPoint(10, 20));
        // The other window was not moved by the user and stays centred.
        windows.secondary.setFixedSize(320, 240);
        windows.secondaryKeeper.place();
        EXPECT_EQ(windows.secondary.pos(), placement::centred(windows.secondary.size(), available()));
        EXPECT_EQ(store->read(keys::windowPlace("secondary")).value(), std::nullopt);

        // A page that would not fit at the user's place is centred.
        windows.main.setFixedSize(available().width() - 5, 100);
        windows.mainKeeper.keepInside();
        EXPECT_EQ(windows.main.pos(), placement::centred(windows.main.size(), available()));
        // A page that does not place its window brings it back there once it fits again.
        windows.main.setFixedSize(300, 200);
        windows.mainKeeper.keepInside();
        EXPECT_EQ(windows.main.pos(), available().topLeft() + QPoint(10, 20));
    }
    // The next run, on the same screen.
    Windows again(store);
    again.mainKeeper.place();
    EXPECT_EQ(again.main.pos(), available().topLeft() + QPoint(10, 20));
}

}  // namespace
