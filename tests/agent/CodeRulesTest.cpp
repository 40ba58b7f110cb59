#include "AgentCommands.h"

#include <QTest>

// Builds text from code points without any decoder, so that a leading U+FEFF survives.
static QString text(std::initializer_list<char32_t> codePoints) {
    QString result;
    for (const char32_t codePoint : codePoints) {
        if (QChar::requiresSurrogates(codePoint)) {
            result += QChar(QChar::highSurrogate(codePoint));
            result += QChar(QChar::lowSurrogate(codePoint));
        } else {
            result += QChar(static_cast<char16_t>(codePoint));
        }
    }
    return result;
}

static QString between(const QString &separator) {
    return QStringLiteral("ABCD") + separator + QStringLiteral("2345");
}

class CodeRulesTest : public QObject {
    Q_OBJECT

private slots:
    void normalizesAndValidates_data();
    void normalizesAndValidates();
    void everyWhiteSpaceCodePointIsDropped_data();
    void everyWhiteSpaceCodePointIsDropped();
    void wholeAlphabetIsAccepted();
};

void CodeRulesTest::normalizesAndValidates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("valid");

    const QString eight = QStringLiteral("ABCD2345");
    QTest::newRow("eight in upper case") << eight << eight << true;
    QTest::newRow("lower case is upper-cased") << QStringLiteral("abcd2345") << eight << true;
    QTest::newRow("one hyphen") << between(QStringLiteral("-")) << eight << true;
    QTest::newRow("two hyphens") << between(QStringLiteral("--")) << eight << true;
    QTest::newRow("leading, inner and trailing hyphens")
        << QStringLiteral("-AB-CD-23-45-") << eight << true;
    QTest::newRow("space, tab, line feed") << QStringLiteral(" ABCD\t2345\n") << eight << true;
    QTest::newRow("no-break space") << between(QStringLiteral(u"\u00A0")) << eight << true;
    QTest::newRow("narrow no-break space") << between(QStringLiteral(u"\u202F")) << eight << true;
    QTest::newRow("CR LF is one character, dropped whole")
        << between(QStringLiteral("\r\n")) << eight << true;
    QTest::newRow("space carrying a combining mark is dropped whole")
        << between(QStringLiteral(u" \u0301")) << eight << true;
    QTest::newRow("hyphen carrying a combining mark stays")
        << between(QStringLiteral(u"-\u0301")) << between(QStringLiteral(u"-\u0301")) << false;

    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("only spaces and hyphens") << QStringLiteral(" - -\t--") << QString() << false;
    QTest::newRow("seven") << QStringLiteral("ABCD234") << QStringLiteral("ABCD234") << false;
    QTest::newRow("nine") << QStringLiteral("abcd23456") << QStringLiteral("ABCD23456") << false;
    // Long texts are judged by their beginnings first; only the whole text may accept one.
    QTest::newRow("code behind a long run of spaces")
        << QString(300, QLatin1Char(' ')) + QStringLiteral("abcd-2345") << eight << true;
    QTest::newRow("halves far apart")
        << QStringLiteral("ABCD") + QString(5000, QLatin1Char('-')) + QStringLiteral("2345")
        << eight << true;
    QTest::newRow("thousand letters")
        << QString(1000, QLatin1Char('a')) << QString(1000, QLatin1Char('A')) << false;

    for (const char16_t dash : {u'\u2010', u'\u2011', u'\u2013', u'\u2212', u'\uFF0D'}) {
        const QString separator(QChar{dash});
        QTest::addRow("dash U+%04X stays", static_cast<unsigned>(dash))
            << between(separator) << between(separator) << false;
    }
    for (const char16_t zeroWidth : {u'\u200B', u'\u2060', u'\uFEFF'}) {
        const QString separator(QChar{zeroWidth});
        QTest::addRow("zero-width U+%04X stays", static_cast<unsigned>(zeroWidth))
            << between(separator) << between(separator) << false;
    }
    const QString leadingMark = text({0xFEFF, 'A', 'B', 'C', 'D', '2', '3', '4', '5'});
    QTest::newRow("leading U+FEFF stays") << leadingMark << leadingMark << false;
    QTest::newRow("underscore") << between(QStringLiteral("_")) << between(QStringLiteral("_"))
                                << false;
    QTest::newRow("dot") << between(QStringLiteral(".")) << between(QStringLiteral(".")) << false;

    for (const char *lookAlike : {"0", "1", "O", "I", "o", "i"}) {
        const QString typed = QStringLiteral("ABCD234") + QLatin1String(lookAlike);
        QTest::addRow("ends in %s", lookAlike) << typed << typed.toUpper() << false;
    }
    QTest::newRow("precomposed accented letter")
        << QStringLiteral(u"ABCD234\u00C9") << QStringLiteral(u"ABCD234\u00C9") << false;
    QTest::newRow("letter with combining accent counts once")
        << QStringLiteral(u"ABCD234E\u0301") << QStringLiteral(u"ABCD234E\u0301") << false;

    QTest::newRow("sharp s after six makes eight")
        << QStringLiteral(u"abcd23\u00DF") << QStringLiteral("ABCD23SS") << true;
    QTest::newRow("sharp s after seven makes nine")
        << QStringLiteral(u"abcd234\u00DF") << QStringLiteral("ABCD234SS") << false;
    QTest::newRow("ligature ff") << QStringLiteral(u"ABCD23\uFB00") << QStringLiteral("ABCD23FF")
                                 << true;
    QTest::newRow("ligature fl") << QStringLiteral(u"ABCD23\uFB02") << QStringLiteral("ABCD23FL")
                                 << true;
    QTest::newRow("ligature ffl") << QStringLiteral(u"ABCDE\uFB04") << QStringLiteral("ABCDEFFL")
                                  << true;
    QTest::newRow("ligature long s t")
        << QStringLiteral(u"ABCD23\uFB05") << QStringLiteral("ABCD23ST") << true;
    QTest::newRow("ligature st") << QStringLiteral(u"ABCD23\uFB06") << QStringLiteral("ABCD23ST")
                                 << true;
    QTest::newRow("long s upper-cases to S")
        << QStringLiteral(u"ABCD234\u017F") << QStringLiteral("ABCD234S") << true;
    QTest::newRow("Kelvin sign is K but is kept as typed")
        << QStringLiteral(u"ABCD234\u212A") << QStringLiteral(u"ABCD234\u212A") << true;
    QTest::newRow("Angstrom sign is an A with ring")
        << QStringLiteral(u"ABCD234\u212B") << QStringLiteral(u"ABCD234\u212B") << false;
    QTest::newRow("fullwidth letter is not Latin")
        << QStringLiteral(u"ABCD234\uFF21") << QStringLiteral(u"ABCD234\uFF21") << false;
    const QString astral = text({'A', 'B', 'C', 'D', '2', '3', '4', 0x1D400});
    QTest::newRow("mathematical bold A") << astral << astral << false;
}

void CodeRulesTest::normalizesAndValidates() {
    QFETCH(QString, typed);
    QFETCH(QString, normalized);
    QFETCH(bool, valid);

    QCOMPARE(AgentCommands::normalizedCode(typed), normalized);
    QCOMPARE(AgentCommands::validCode(typed), valid);
    QCOMPARE(AgentCommands::normalizedCode(normalized), normalized);
}

void CodeRulesTest::everyWhiteSpaceCodePointIsDropped_data() {
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("whiteSpace");

    const QList<uint> whiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                    0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                    0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                    0x2029, 0x202F, 0x205F, 0x3000};
    QCOMPARE(whiteSpace.size(), 25);
    for (const uint codePoint : whiteSpace)
        QTest::addRow("U+%04X", codePoint) << codePoint << true;
    // Neighbours that look blank but are not White_Space.
    for (const uint codePoint : {0x08u, 0x1Cu, 0x180Eu, 0x200Bu, 0x200Cu, 0x2060u, 0xFEFFu})
        QTest::addRow("U+%04X", codePoint) << codePoint << false;
}

void CodeRulesTest::everyWhiteSpaceCodePointIsDropped() {
    QFETCH(uint, codePoint);
    QFETCH(bool, whiteSpace);

    const QString typed = between(QString(QChar(static_cast<char16_t>(codePoint))));
    QCOMPARE(AgentCommands::validCode(typed), whiteSpace);
    QCOMPARE(AgentCommands::normalizedCode(typed), whiteSpace ? QStringLiteral("ABCD2345") : typed);
}

void CodeRulesTest::wholeAlphabetIsAccepted() {
    const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    for (qsizetype start = 0; start + 8 <= alphabet.size(); start += 8) {
        const QString code = alphabet.mid(start, 8);
        QVERIFY2(AgentCommands::validCode(code), qPrintable(code));
        QVERIFY2(AgentCommands::validCode(code.toLower()), qPrintable(code));
    }
}

QTEST_GUILESS_MAIN(CodeRulesTest)
#include "CodeRulesTest.moc"
