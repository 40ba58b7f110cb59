#include "InstallerApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    InstallerApp program;
    return program.exec();
}
