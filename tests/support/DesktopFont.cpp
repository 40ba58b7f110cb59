#include "DesktopFont.h"

#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

namespace {

bool apply(const QFont &font) {
    if (!QFontDatabase::hasFamily(font.family())) {
#ifdef Q_OS_MACOS
        QTest::qSkip(qPrintable(font.family() + QStringLiteral(" is not installed on this Mac")),
                     __FILE__, __LINE__);
#else
        QTest::qFail(
            qPrintable(font.family() +
                       QStringLiteral(" is not installed: scripts/install-dependencies --test "
                                      "installs it")),
            __FILE__, __LINE__);
#endif
        return false;
    }
    QApplication::setFont(font);
    WidgetKit::Theme::followDesktopFont(font);
    return true;
}

} // namespace

const QStringList &DesktopFont::families() {
    static const QStringList all = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                    QStringLiteral("Cantarell"), QStringLiteral("Liberation Sans")};
    return all;
}

bool DesktopFont::use(const QString &family, qreal points) {
    QFont font(family);
    font.setPointSizeF(points);
    return apply(font);
}

bool DesktopFont::useAtBodySize(const QString &family) {
    QFont font(family);
    font.setPixelSize(WidgetKit::Theme::TextStyle::body);
    return apply(font);
}

void DesktopFont::reset() {
    QFont font(families().first());
    font.setPixelSize(WidgetKit::Theme::TextStyle::body);
    QApplication::setFont(font);
    WidgetKit::Theme::followDesktopFont(font);
}
