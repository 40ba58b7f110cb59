#include "Theme.h"

namespace WidgetKit {

QFont Theme::monospacedFont(int pixelSize, QFont::Weight weight, qreal scale) {
    // The generic family, which the desktop's font configuration resolves to its own face.
    QFont result = font(pixelSize, weight, scale);
    result.setFamily(QStringLiteral("monospace"));
    result.setStyleHint(QFont::Monospace);
    return result;
}

} // namespace WidgetKit
