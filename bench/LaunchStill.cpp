// The program's launch screens and nothing else: the checking screen, then, once it is drawn,
// the form of a computer not yet paired with the focus in its code field, each built when it
// is first shown, straight from the window's own pieces (the same classes, texts, fonts, style
// sheets, style, palette and icon, shown in the same order) with no installer, no agent, no
// handling of close signals and no accessibility of ours. It leaves as the launch entry does.
// Beside the bare window, it tells what the window's content costs; the program beyond it, what its
// own machinery costs.
#include "FittedWindow.h"
#include "PairingForm.h"
#include "ProgramIcon.h"
#include "ProgressSection.h"
#include "QuitWhenReady.h"
#include "Theme.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <utility>

namespace {

// Calls `then` once, after the first time `watched` has been painted.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *watched, std::function<void()> then)
        : QObject(watched)
        , m_then(std::move(then)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && m_then) {
            QMetaObject::invokeMethod(watched, std::exchange(m_then, {}), Qt::QueuedConnection);
            watched->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

int run(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const QIcon icon = programIcon();
    WidgetKit::Theme::applyToApplication();
    QApplication::setWindowIcon(icon);

    WidgetKit::FittedWindow window(icon, WindowTexts::title(), WindowTexts::bannerSubtitle());
    window.setWindowTitle(WindowTexts::title());
    auto *progress = new ProgressSection(window.contentArea());
    window.addSection(progress);
    progress->setActivity(WindowTexts::checking());

    PairingForm *form = nullptr;
    new AfterFirstPaint(progress, [&window, progress, &form] {
        form = new PairingForm(window.contentArea());
        window.addSection(form);
        form->showState(false, {}, std::nullopt, false);
        form->show();
        progress->hide();
        form->codeField()->setFocus(Qt::OtherFocusReason);
    });
    quitWhenReady(application, window,
                  [&form](QWidget *now) { return form != nullptr && now == form->codeField(); });
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[]) {
    try {
        return run(argc, argv);
    } catch (...) {
        // A launch that cannot finish is a failed one.
        return 1;
    }
}
