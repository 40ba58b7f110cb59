#pragma once

#include <QString>

// The rules for pairing codes as the user types them. A code is eight characters of an alphabet
// without look-alikes; the user may type it in lower case, and spaced or split by hyphens.
// Characters are user-perceived characters (grapheme clusters), so that an accented letter is
// one character and never passes for its base letter. The form checks the code on the main
// thread at every keystroke, so both take time linear in the text, however much was pasted.
namespace CodeRules {

// Upper case, without whitespace and hyphens.
[[nodiscard]] QString normalized(const QString &typed);

// Exactly eight characters of the code alphabet once normalised.
[[nodiscard]] bool valid(const QString &typed);

} // namespace CodeRules
