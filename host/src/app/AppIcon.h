#pragma once

#include <QIcon>

namespace lumora {

// The application icon (32, 128 and 256 pixels), drawn at build time.
QIcon applicationIcon();

}  // namespace lumora
