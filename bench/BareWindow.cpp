// The floor for any Qt Widgets program: a window with one line edit and nothing else. It leaves
// once it is drawn with the focus in the line edit, as the launch entry of the setup program
// does with its code field, so that both can be timed from exec to a usable form.
#include "QuitWhenReady.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    quitWhenReady(application, window, [field](QWidget *now) { return now == field; });
    window.show();
    return QApplication::exec();
}
