/*
 * Turns the course's pronunciation list into a map from word to phones and finds the entries a
 * sentence uses. parseLexicon checks each entry and throws at the first bad one, so the map it
 * returns holds well-formed words and known phones. readLexicon feeds it the file of the course
 * folder; entriesSaidIn then looks up a sentence's words in the map. Keys are lower case, so the
 * sentence is lowered before the lookup.
 */
#include "tools/lexicon.h"

#include "storage/files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace lumina::data {

namespace {

// The phones of the CMU pronouncing dictionary; a vowel carries its stress, 0, 1 or 2.
bool isPhone(const QString& phone) {
    static const QSet<QString> vowels{
        QStringLiteral("aa"), QStringLiteral("ae"), QStringLiteral("ah"), QStringLiteral("ao"),
        QStringLiteral("aw"), QStringLiteral("ay"), QStringLiteral("eh"), QStringLiteral("er"),
        QStringLiteral("ey"), QStringLiteral("ih"), QStringLiteral("iy"), QStringLiteral("ow"),
        QStringLiteral("oy"), QStringLiteral("uh"), QStringLiteral("uw")};
    static const QSet<QString> consonants{
        QStringLiteral("b"),  QStringLiteral("ch"), QStringLiteral("d"),  QStringLiteral("dh"),
        QStringLiteral("f"),  QStringLiteral("g"),  QStringLiteral("hh"), QStringLiteral("jh"),
        QStringLiteral("k"),  QStringLiteral("l"),  QStringLiteral("m"),  QStringLiteral("n"),
        QStringLiteral("ng"), QStringLiteral("p"),  QStringLiteral("r"),  QStringLiteral("s"),
        QStringLiteral("sh"), QStringLiteral("t"),  QStringLiteral("th"), QStringLiteral("v"),
        QStringLiteral("w"),  QStringLiteral("y"),  QStringLiteral("z"),  QStringLiteral("zh")};
    if (consonants.contains(phone)) return true;
    // An empty phone gives a null character, which equals no stress digit, so chopped(1) is not
    // reached with nothing to chop. "uw1" passes as "uw" plus 1; "uw" fails for want of a digit,
    // and "k1" because "k" is no vowel.
    const QChar stress = phone.isEmpty() ? QChar() : phone.back();
    return (stress == u'0' || stress == u'1' || stress == u'2') &&
           vowels.contains(phone.chopped(1));
}

// The words of a sentence as the engine looks them up: lower case, apostrophes kept.
QStringList wordsOf(const QString& sentence) {
    static const QRegularExpression notInAWord(QStringLiteral("[^a-z']+"));
    // Strips quotation marks but keeps inner apostrophes: "'don't'" becomes "don't". A lone
    // apostrophe becomes empty and is dropped below.
    static const QRegularExpression quote(QStringLiteral("^'+|'+$"));
    QStringList words;
    for (QString word : sentence.toLower().split(notInAWord, Qt::SkipEmptyParts)) {
        word.remove(quote);
        if (!word.isEmpty()) words.append(word);
    }
    return words;
}

} // namespace

Lexicon parseLexicon(const QString& text, const QString& fileName) {
    static const QRegularExpression word(QStringLiteral("^[a-z]+('[a-z]+)?$"));
    Lexicon lexicon;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only blanks separate fields; a tab stays inside its field and makes the checks below
        // fail.
        const QStringList fields =
            lines[i].section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.isEmpty()) continue;
        // Lines count from 1 and include blank and comment lines, so the number matches an
        // editor's.
        const auto fail = [&](const QString& what) {
            return std::runtime_error(
                QStringLiteral("%1:%2: %3").arg(fileName).arg(i + 1).arg(what).toStdString());
        };
        if (!word.match(fields[0]).hasMatch())
            throw fail(QStringLiteral("not a lower-case word: \"%1\"").arg(fields[0]));
        if (fields.size() == 1) throw fail(QStringLiteral("no phones for \"%1\"").arg(fields[0]));
        for (const QString& phone : fields.mid(1))
            if (!isPhone(phone))
                throw fail(QStringLiteral("\"%1\" is not a phone (a vowel needs its stress, as "
                                          "in uw1)")
                               .arg(phone));
        // emplace keeps the first entry and reports a second one as not inserted. Joining with
        // single blanks makes the stored phones independent of the file's spacing.
        if (!lexicon.emplace(fields[0], fields.mid(1).join(QLatin1Char(' '))).second)
            throw fail(QStringLiteral("\"%1\" again").arg(fields[0]));
    }
    return lexicon;
}

Lexicon readLexicon(const QString& courseFolder) {
    const QString path = courseFolder + QLatin1Char('/') + kLexiconFileName;
    if (!QFile::exists(path)) return {};
    return parseLexicon(QString::fromUtf8(tk::files::readAll(path, tk::files::limits::kLessonFile)),
                        kLexiconFileName);
}

QString entriesSaidIn(const Lexicon& lexicon, const QString& sentence) {
    QStringList entries;
    for (const QString& word : wordsOf(sentence)) {
        const auto entry = lexicon.find(word);
        if (entry == lexicon.end()) continue;
        const QString said = word + QStringLiteral(": ") + entry->second;
        // Entries stand in the order the sentence first says them, and a repeated word is listed
        // once.
        if (!entries.contains(said)) entries.append(said);
    }
    return entries.join(QStringLiteral("; "));
}

} // namespace lumina::data
