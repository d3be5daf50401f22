#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QElapsedTimer>
#include <map>

namespace lumora {

// What the user did with the keyboard or the pointer in each of our
// windows, as the window system delivered it (a page's script cannot make
// such an event). Some page requests leave the program (opening an address
// in the system browser, reading the clipboard) and need one: each press
// allows one such request within a few seconds. A press in a dialog a
// window opened counts for that window. UI thread only.
class PageGestures : public QObject {
public:
    // How long a press stays usable, in milliseconds.
    static constexpr qint64 LifetimeMs = 5000;

    // The one tracker of the application, watching every input event.
    static PageGestures &instance();

    // Takes the press made in `window` (a top-level widget) if there is a
    // fresh one; false otherwise.
    bool take(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageGestures();
    struct Press {
        QPointer<QWidget> window;
        QElapsedTimer at;
    };
    std::map<QWidget *, Press> presses_;
};

}  // namespace lumora
