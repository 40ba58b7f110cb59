// The setup program as it ships, built from the same libraries, that leaves once its form is
// drawn with the focus in the code field: the moment a person could start typing. A whole-
// process timer then sees exec to a usable form. It leaves out the program's claim of the one
// window of the desktop session (SingleInstance), a round trip to the session bus where there is
// one, since a copy of the program running in the session would answer in its place.
#include "InstallerApp.h"
#include "QuitWhenReady.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    InstallerApp program;
    quitWhenReady(application, program.window(),
                  [](QWidget *now) { return now->objectName() == QLatin1String("codeField"); });
    return program.exec();
}
