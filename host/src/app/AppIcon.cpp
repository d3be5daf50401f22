/*
 * Builds one QIcon from three embedded PNGs, listing the @2x file at its doubled size of 256
 * pixels.
 */
#include "app/AppIcon.h"

namespace lumora {

QIcon applicationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/32x32-new.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/128x128-new.png"), QSize(128, 128));
    icon.addFile(QStringLiteral(":/icons/128x128@2x-new.png"), QSize(256, 256));
    return icon;
}

}  // namespace lumora
