/*
 * Extends the DWM frame by 1 on each side on Windows; elsewhere a non-null window simply gives
 * true.
 */
#include "app/WindowShadow.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <windows.h>
#endif

namespace lumora {

bool enableWindowShadow(QWidget *window) {
    if (!window) return false;
#ifdef Q_OS_WIN
    const MARGINS margins{1, 1, 1, 1};
    return SUCCEEDED(DwmExtendFrameIntoClientArea(reinterpret_cast<HWND>(window->winId()), &margins));
#else
    return true;
#endif
}

}  // namespace lumora
