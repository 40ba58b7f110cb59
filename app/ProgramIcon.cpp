#include "ProgramIcon.h"

#include "Symbol.h"

QIcon programIcon() {
    return WidgetKit::Symbol::svgIcon(QStringLiteral(":/app.vesk.PrintAgentSetup.svg"));
}
