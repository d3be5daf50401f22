#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace lumora {

class Store;

// Where a page window goes and how large it may be. The screen's available
// area (without panels and task bars) bounds every window; a place the user
// chose by moving the window is kept while the window fits there.
namespace placement {

// The size a window gets for a requested size, and the zoom its page is drawn
// at: a window too large for the area is shrunk evenly until it fits, and the
// page is zoomed by the same factor, so its layout keeps the requested size.
struct Fitted {
    QSize size;
    double zoom = 1.0;
};
Fitted fit(QSizeF requested, const QRect &area);

// The whole window lies inside `area`.
bool fits(QPoint topLeft, QSize size, const QRect &area);
QPoint centred(QSize size, const QRect &area);

// A place the user put a window: its top-left corner and the screen it was on.
struct Place {
    QPoint topLeft;
    QString screen;
};
struct ScreenArea {
    QString id;
    QRect area;
};
// Where the user put the window, while that screen is still there and a
// window of `size` fits on it whole there.
std::optional<QPoint> kept(QSize size, const std::optional<Place> &chosen,
                           const std::vector<ScreenArea> &screens);
// Where a window of `size` goes: kept() if it can be, otherwise centred in
// `current` (the available area of the screen the window is on).
QPoint place(QSize size, const std::optional<Place> &chosen, const std::vector<ScreenArea> &screens,
             const QRect &current);

// Tells screens apart across runs: the name and the geometry (a changed
// resolution or scale is another screen).
QString screenId(const QScreen &screen);
std::vector<ScreenArea> currentScreens();

// The stored text of a place, and back (nothing for text that is not one).
QString encode(const Place &place);
std::optional<Place> decode(const QString &text);

}  // namespace placement

// The places the user chose for the declared windows, one per label: kept for
// the run and, with a store, across runs.
class WindowPlaces {
public:
    explicit WindowPlaces(std::shared_ptr<Store> store = nullptr);

    // The place chosen for `label`, this run or an earlier one.
    std::optional<placement::Place> chosen(const QString &label);
    void choose(const QString &label, const placement::Place &place);

private:
    std::shared_ptr<Store> store_;
    std::map<QString, std::optional<placement::Place>> places_;
};

// Places one window and notices where the user moves it: any move the keeper
// did not make itself (by the window manager, a drag or another program) is
// the user's, remembered once the window has rested there.
class PlaceKeeper : public QObject {
public:
    PlaceKeeper(QWidget &window, QString label);

    // Where the window's moves are remembered; without, place() centres.
    void setPlaces(WindowPlaces *places) { places_ = places; }
    // Where the user last put the window, if it fits there whole; otherwise centred.
    void place();
    void centre();
    // After a resize: back where the user put the window if it fits there,
    // else placed again if it reaches past its screen's available area.
    void keepInside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveTo(QPoint topLeft);
    void keepChosen();

    QWidget &window_;
    QString label_;
    WindowPlaces *places_ = nullptr;
    // The last place the keeper gave the window.
    QPoint placedAt_;
    // A drag moves the window many times; the place is kept once it rests.
    QTimer rest_;
};

}  // namespace lumora
