#include "Theme.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#import <AppKit/AppKit.h>
#import <CoreText/CoreText.h>

#include <algorithm>

namespace WidgetKit {

namespace {

// AppKit's weight nearest to one of Qt's, which are OpenType's (100 to 900).
NSFontWeight systemWeight(QFont::Weight weight) {
    const NSFontWeight weights[] = {
        NSFontWeightUltraLight, NSFontWeightThin,   NSFontWeightLight,
        NSFontWeightRegular,    NSFontWeightMedium, NSFontWeightSemibold,
        NSFontWeightBold,       NSFontWeightHeavy,  NSFontWeightBlack};
    const int index = std::clamp((static_cast<int>(weight) + 50) / 100, 1, 9) - 1;
    return weights[index];
}

// The family under which Qt knows the system's monospaced design. Qt has no name for it: its
// fixed-pitch system font is the user's fixed-pitch font (Menlo unless changed), and CoreText
// keeps the design under a hidden family that Qt's font list leaves out. So the file that holds
// it is added to the program's fonts, once. Empty if that fails.
const QString &monospacedFamily() {
    static const QString family = [] {
        @autoreleasepool {
            NSFont *font = [NSFont monospacedSystemFontOfSize:0 weight:NSFontWeightRegular];
            if (font == nil)
                return QString();
            const auto url = static_cast<CFURLRef>(
                CTFontCopyAttribute((__bridge CTFontRef)font, kCTFontURLAttribute));
            if (url == nullptr)
                return QString();
            const QString path = QString::fromNSString([(__bridge NSURL *)url path]);
            CFRelease(url);
            return QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path))
                .value(0);
        }
    }();
    return family;
}

// The value of the weight axis ('wght') that the system gives its monospaced design at
// `weight`; 0 when its font has no such axis.
[[maybe_unused]] float weightAxisValue(QFont::Weight weight) {
    @autoreleasepool {
        NSFont *font = [NSFont monospacedSystemFontOfSize:0 weight:systemWeight(weight)];
        if (font == nil)
            return 0;
        const CFDictionaryRef variation = CTFontCopyVariation((__bridge CTFontRef)font);
        if (variation == nullptr)
            return 0;
        const int tag = ('w' << 24) | ('g' << 16) | ('h' << 8) | 't';
        const CFNumberRef key = CFNumberCreate(nullptr, kCFNumberIntType, &tag);
        float value = 0;
        if (const auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(variation, key)))
            CFNumberGetValue(number, kCFNumberFloatType, &value);
        CFRelease(key);
        CFRelease(variation);
        return value;
    }
}

} // namespace

QFont Theme::monospacedFont(int pixelSize, QFont::Weight weight, qreal scale) {
    QFont result = font(pixelSize, weight, scale);
    const QString &family = monospacedFamily();
    // Without the design, the monospaced face Qt finds on every Mac.
    result.setFamily(family.isEmpty() ? QStringLiteral("Menlo") : family);
    result.setStyleHint(QFont::Monospace);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The design's file is one variable font, which may give Qt its default instance only: the
    // weight is also set on its axis, as the system sets it for this weight.
    if (!family.isEmpty()) {
        if (const float value = weightAxisValue(weight); value > 0)
            result.setVariableAxis(QFont::Tag("wght"), value);
    }
#endif
    return result;
}

} // namespace WidgetKit
