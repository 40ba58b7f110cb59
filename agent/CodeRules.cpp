#include "CodeRules.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <utility>

namespace {

constexpr QStringView codeAlphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int codeLength = 8;

bool isWhiteSpace(QStringView cluster) {
    return QChar::isSpace(cluster.at(0).isHighSurrogate() && cluster.size() > 1
                              ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                              : static_cast<char32_t>(cluster.at(0).unicode()));
}

bool inAlphabet(QStringView cluster) {
    const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
    return composed.size() == 1 && codeAlphabet.contains(composed.at(0));
}

// Calls `visit` with each grapheme cluster of `text` in order until it returns false.
template <typename Visit>
void forEachCharacter(const QString &text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (!visit(QStringView(text).sliced(start, end - start)))
            return;
        start = end;
    }
}

// Each character that the normalised code keeps: not White_Space by its first code point, and
// not a lone hyphen-minus.
template <typename Visit>
void forEachKeptCharacter(const QString &upper, Visit visit) {
    forEachCharacter(upper, [&visit](QStringView character) {
        if (isWhiteSpace(character) || character == u"-")
            return true;
        return visit(character);
    });
}

// The number of characters in `text`, counting no further than `limit`.
int characterCount(const QString &text, int limit) {
    int count = 0;
    forEachCharacter(text, [&count, limit](QStringView) { return ++count < limit; });
    return count;
}

// Whether the normalised form of `text` holds clearly more than eight characters; it is built,
// into `normalized` when given, only as far as that takes. Removing characters may join their
// neighbours into one, so the count of a prefix is trusted only once it is clearly past eight: a
// boundary inside the prefix never moves when more text follows. The count is taken each time
// the kept text has doubled, so that counting stays linear even when it all joins into one.
bool holdsTooManyCharacters(const QString &text, QString *normalized = nullptr) {
    QString kept;
    qsizetype nextCount = 16;
    bool tooMany = false;
    forEachKeptCharacter(text.toUpper(), [&](QStringView character) {
        kept += character;
        if (kept.size() < nextCount)
            return true;
        nextCount = kept.size() * 2;
        tooMany = characterCount(kept, codeLength + 2) > codeLength + 1;
        return !tooMany;
    });
    if (normalized != nullptr)
        *normalized = std::move(kept);
    return tooMany;
}

} // namespace

namespace CodeRules {

QString normalized(const QString &typed) {
    QString kept;
    forEachKeptCharacter(typed.toUpper(), [&kept](QStringView character) {
        kept += character;
        return true;
    });
    return kept;
}

bool valid(const QString &typed) {
    // A huge paste is usually decided by its first characters, so prefixes, each four times the
    // last, are tried before the whole text is upper-cased and segmented; that adds at most a
    // third when only the end decides. A prefix may split its last character, so it can only
    // prove the code too long.
    for (qsizetype length = 64; length < typed.size(); length *= 4) {
        const qsizetype cut = typed.at(length - 1).isHighSurrogate() ? length - 1 : length;
        if (holdsTooManyCharacters(typed.left(cut)))
            return false;
    }
    QString kept;
    if (holdsTooManyCharacters(typed, &kept))
        return false;
    // Counted and checked against the alphabet in one pass over the normalised code.
    int count = 0;
    bool allInAlphabet = true;
    forEachCharacter(kept, [&count, &allInAlphabet](QStringView character) {
        allInAlphabet = ++count <= codeLength && inAlphabet(character);
        return allInAlphabet;
    });
    return allInAlphabet && count == codeLength;
}

} // namespace CodeRules
