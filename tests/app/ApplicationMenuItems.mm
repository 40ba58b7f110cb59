#include "ApplicationMenuItems.h"

#import <AppKit/AppKit.h>

QString applicationMenuTitle(const QString &action) {
    @autoreleasepool {
        const SEL selector = NSSelectorFromString(action.toNSString());
        for (NSMenuItem *item in NSApp.mainMenu.itemArray.firstObject.submenu.itemArray) {
            if (item.action == selector)
                return QString::fromNSString(item.title);
        }
        return QString();
    }
}
