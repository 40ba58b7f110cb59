#include "BusyIndicator.h"

#include "Theme.h"
#include "Widgets.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTimerEvent>

namespace WidgetKit {

namespace {

constexpr int spokes = 12;
constexpr int side = 32;    // the large control size
constexpr int ringRoom = 5; // around the spokes, where the focus ring goes

class AccessibleBusyIndicator : public QAccessibleWidget {
public:
    explicit AccessibleBusyIndicator(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        result.busy = true;
        return result;
    }
};

QAccessibleInterface *accessibleBusyIndicator(const QString &className, QObject *object) {
    if (className == QLatin1String(BusyIndicator::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType())
        return new AccessibleBusyIndicator(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleBusyIndicator);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(side + 2 * ringRoom, side + 2 * ringRoom);
    setFocusPolicy(Qt::TabFocus);
}

void BusyIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (Widgets::showsFocusRing(this)) {
        painter.setPen(QPen(Theme::focusRing, 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = side / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is darkest; the others fade behind it.
        const int age = (m_step - i + spokes) % spokes;
        QColor color(0, 0, 0);
        color.setAlphaF(0.75f - 0.55f * static_cast<float>(age) / static_cast<float>(spokes - 1));
        painter.setPen(QPen(color, radius * 0.16, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.92));
        painter.rotate(360.0 / spokes);
    }
}

void BusyIndicator::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % spokes;
    update();
}

void BusyIndicator::showEvent(QShowEvent *event) {
    m_timer.start(1000 / spokes, this);
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace WidgetKit
