#include "MacAppearance.h"

#import <AppKit/AppKit.h>

void forceLightAppearance() {
    // NSApp is nil under a platform other than Cocoa, such as offscreen, and this does nothing.
    NSApp.appearance = [NSAppearance appearanceNamed:NSAppearanceNameAqua];
}
