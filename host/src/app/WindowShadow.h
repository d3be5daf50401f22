#pragma once

class QWidget;

namespace lumora {

// Gives an undecorated window the system drop shadow. On Windows this asks
// DWM to extend the frame; where the window system or compositor draws
// shadows itself there is nothing to do and the call succeeds. Returns false
// only where the platform cannot provide a shadow at all.
bool enableWindowShadow(QWidget *window);

}  // namespace lumora
