// The setup program as it ships, built from the same libraries, that leaves once its form is
// drawn with the focus in the code field: the moment a person could start typing. A whole-
// process timer then sees exec to a usable form.
#include "InstallerApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    InstallerApp program;
    InstallerView &window = program.window();
    QObject::connect(&application, &QApplication::focusChanged, &window,
                     [&window](QWidget *, QWidget *now) {
                         if (now == nullptr || now->objectName() != QLatin1String("codeField"))
                             return;
                         // After the layout that showing the form has queued.
                         QMetaObject::invokeMethod(
                             &window,
                             [&window] {
                                 window.repaint();
                                 QCoreApplication::quit();
                             },
                             Qt::QueuedConnection);
                     });
    return program.exec();
}
