/*
 * Sizes and places windows within a screen's available area, and remembers where the user moved
 * them. The placement functions do the arithmetic and the text form of a place; WindowPlaces
 * caches one place per label in front of the store. PlaceKeeper ties both to a live window: its
 * event filter sees a move, a timer waits for the window to rest, and keepChosen records the spot.
 * The keeper tells its own moves from the user's by comparing the window's position with
 * placedAt_, so its own moves must go through moveTo.
 */
#include "app/PageWindowPlace.h"

#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace placement {

Fitted fit(QSizeF requested, const QRect &area) {
    const double w = std::max(1.0, requested.width()), h = std::max(1.0, requested.height());
    double zoom = 1.0;
    // The tighter side sets the zoom, and 1.0 caps it, so a small window is not enlarged: 1000x800
    // in an 800x600 area gives min(1, 0.8, 0.75) = 0.75, hence 750x600. An empty area leaves the
    // requested size.
    if (area.width() > 0 && area.height() > 0) zoom = std::min({1.0, area.width() / w, area.height() / h});
    // Rounded down when shrunk, so the window never ends a pixel past the area
    // (the small allowance keeps a side that fills the area exactly whole).
    const auto side = [zoom](double v) {
        return std::max(1, int(zoom < 1.0 ? std::floor(v * zoom + 1e-6) : std::lround(v)));
    };
    return {QSize(side(w), side(h)), zoom};
}

bool fits(QPoint topLeft, QSize size, const QRect &area) { return area.contains(QRect(topLeft, size)); }

QPoint centred(QSize size, const QRect &area) {
    // The area's own corner is added because a screen need not start at 0,0: 800x600 in a
    // 1920x1040 area at 0,40 goes to 560,260.
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

std::optional<QPoint> kept(QSize size, const std::optional<Place> &chosen,
                           const std::vector<ScreenArea> &screens) {
    // The screen's id must match as well as the fit, so a place chosen on a screen now gone or
    // changed is not reused on another one that covers the same coordinates.
    if (chosen)
        for (const ScreenArea &s : screens)
            if (s.id == chosen->screen && fits(chosen->topLeft, size, s.area)) return chosen->topLeft;
    return std::nullopt;
}

QPoint place(QSize size, const std::optional<Place> &chosen, const std::vector<ScreenArea> &screens,
             const QRect &current) {
    return kept(size, chosen, screens).value_or(centred(size, current));
}

QString screenId(const QScreen &screen) {
    // The full geometry, not the available area, so a panel that appears or moves does not make it
    // another screen.
    const QRect g = screen.geometry();
    return QStringLiteral("%1 %2x%3+%4+%5")
        .arg(screen.name())
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
}

std::vector<ScreenArea> currentScreens() {
    std::vector<ScreenArea> out;
    for (QScreen *s : QGuiApplication::screens()) out.push_back({screenId(*s), s->availableGeometry()});
    return out;
}

QString encode(const Place &place) {
    const QJsonObject o{{QStringLiteral("x"), place.topLeft.x()},
                        {QStringLiteral("y"), place.topLeft.y()},
                        {QStringLiteral("screen"), place.screen}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Place> decode(const QString &text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject o = doc.object();
    const QJsonValue x = o.value(QStringLiteral("x")), y = o.value(QStringLiteral("y")),
                     screen = o.value(QStringLiteral("screen"));
    // Text that is not JSON gives an empty object, whose missing values fail this check too.
    if (!x.isDouble() || !y.isDouble() || !screen.isString()) return std::nullopt;
    const double px = x.toDouble(), py = y.toDouble();
    // Bounds the numbers before the conversion to int, which is undefined for a double out of
    // range.
    if (std::abs(px) > 1e6 || std::abs(py) > 1e6) return std::nullopt;
    return Place{QPoint(int(px), int(py)), screen.toString()};
}

}  // namespace placement

WindowPlaces::WindowPlaces(std::shared_ptr<Store> store) : store_(std::move(store)) {}

std::optional<placement::Place> WindowPlaces::chosen(const QString &label) {
    const auto known = places_.find(label);
    // An empty entry is an answer too: a label without a readable place is looked up in the store
    // once, and the warning is not repeated.
    if (known != places_.end()) return known->second;
    std::optional<placement::Place> stored;
    if (store_) {
        const auto read = store_->read(keys::windowPlace(label));
        if (read && read.value()) {
            stored = placement::decode(QString::fromUtf8(*read.value()));
            if (!stored) log::warn(log::Base, "window {}: the stored place is unreadable; centring", label);
        }
    }
    places_[label] = stored;
    return stored;
}

void WindowPlaces::choose(const QString &label, const placement::Place &place) {
    // Memory is updated first, so the place holds for this run even if the write fails.
    places_[label] = place;
    if (store_ && !store_->write(keys::windowPlace(label), placement::encode(place)))
        log::warn(log::Base, "window {}: failed to store its place", label);
}

namespace {

QRect availableArea(const QWidget &w) {
    QScreen *screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

PlaceKeeper::PlaceKeeper(QWidget &window, QString label)
    : QObject(&window), window_(window), label_(std::move(label)) {
    // Each further move restarts the 300 ms, so a drag is recorded once, after its last move.
    rest_.setSingleShot(true);
    rest_.setInterval(300);
    connect(&rest_, &QTimer::timeout, this, &PlaceKeeper::keepChosen);
    window.installEventFilter(this);
}

void PlaceKeeper::place() {
    const QRect area = availableArea(window_);
    if (!area.isValid()) return;
    // A move the user has just made counts even before the window came to rest.
    if (rest_.isActive()) keepChosen();
    const auto chosen = places_ ? places_->chosen(label_) : std::nullopt;
    moveTo(placement::place(window_.size(), chosen, placement::currentScreens(), area));
}

void PlaceKeeper::centre() {
    const QRect area = availableArea(window_);
    if (area.isValid()) moveTo(placement::centred(window_.size(), area));
}

void PlaceKeeper::keepInside() {
    // A pending user move is saved first, because moveTo stops the timer and overwrites placedAt_,
    // which would lose it.
    if (rest_.isActive()) keepChosen();
    // Tried even when the window fits where it is: one that was centred for being too large
    // returns to the user's place once it has shrunk enough.
    if (places_)
        if (const auto at =
                placement::kept(window_.size(), places_->chosen(label_), placement::currentScreens())) {
            if (*at != window_.pos()) moveTo(*at);
            return;
        }
    const QRect area = availableArea(window_);
    if (!area.isValid() || placement::fits(window_.pos(), window_.size(), area)) return;
    log::info(log::Base, "window {}: {}x{} does not fit at {},{}; placing it again", label_, window_.width(),
              window_.height(), window_.x(), window_.y());
    place();
}

void PlaceKeeper::moveTo(QPoint topLeft) {
    // Set before the move, since the move event can arrive inside move() and the filter would take
    // it for the user's.
    placedAt_ = topLeft;
    rest_.stop();
    window_.move(topLeft);
}

bool PlaceKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &window_ && event->type() == QEvent::Move && places_ && window_.isVisible() &&
        window_.pos() != placedAt_)
        rest_.start();
    return QObject::eventFilter(watched, event);
}

void PlaceKeeper::keepChosen() {
    QScreen *screen = window_.screen();
    // Checked again because the window may have been hidden, or moved back to placedAt_, while the
    // timer ran.
    if (!places_ || !screen || !window_.isVisible() || window_.pos() == placedAt_) return;
    placedAt_ = window_.pos();
    places_->choose(label_, {placedAt_, placement::screenId(*screen)});
    log::info(log::Base, "window {}: moved by the user to {},{}", label_, placedAt_.x(), placedAt_.y());
}

}  // namespace lumora
