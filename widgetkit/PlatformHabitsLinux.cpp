#include "PlatformHabits.h"

#include <QPushButton>

namespace WidgetKit {

void PlatformHabits::applyToButton(QPushButton *button) {
    button->setCursor(Qt::PointingHandCursor);
}

void PlatformHabits::addCloseShortcut(QWidget * /*window*/) {}

} // namespace WidgetKit
