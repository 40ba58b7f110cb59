#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <utility>

// Leaves the event loop once `isField(now)` holds for the widget that takes the focus and the
// window has been drawn after the layout that showing it queued: the moment a person could
// start typing, as a whole-process timer sees it from exec.
template <typename IsField>
void quitWhenReady(QApplication &application, QWidget &window, IsField isField) {
    QObject::connect(&application, &QApplication::focusChanged, &window,
                     [&window, isField = std::move(isField)](QWidget *, QWidget *now) {
                         if (now == nullptr || !isField(now))
                             return;
                         QMetaObject::invokeMethod(
                             &window,
                             [&window] {
                                 window.repaint();
                                 QCoreApplication::quit();
                             },
                             Qt::QueuedConnection);
                     });
}
