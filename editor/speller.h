#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct str_enchant_broker;
struct str_enchant_dict;

// One language's dictionary, through Enchant: the same backends and the same personal word list
// as the user's other programs. Used by one thread at a time: Enchant's dictionaries do not promise
// to be shared between threads. (The app opens one on a pool thread, since loading a dictionary
// takes a tenth of a second, and from then on uses it on the UI thread alone.)
class Speller
{
public:
    // The languages Enchant has a dictionary for ("en_US", …), sorted.
    [[nodiscard]] static QStringList languages();
    // The dictionary for `language`, or nothing with what went wrong in `failure`: no dictionary
    // for it, or a personal word list that cannot be read.
    [[nodiscard]] static std::unique_ptr<Speller> open(const QString &language, QString &failure);
    // Where Enchant keeps the personal word list of `language`.
    [[nodiscard]] static QString wordListPath(const QString &language);

    ~Speller();
    Speller(const Speller &) = delete;
    Speller &operator=(const Speller &) = delete;

    [[nodiscard]] const QString &language() const { return m_language; }
    // Whether `word` is spelt right; nothing when the dictionary fails to answer.
    [[nodiscard]] std::optional<bool> isCorrect(const QString &word);
    // At most `count` corrections for `word`, best first.
    [[nodiscard]] QStringList suggestions(const QString &word, int count);
    // Adds `word` to the personal word list; false with the reason when Enchant refuses.
    bool addToWordList(const QString &word, QString &failure);
    // Takes `word` as right until the program ends.
    void ignore(const QString &word);

private:
    Speller(QString language, str_enchant_broker *broker, str_enchant_dict *dict);
    void remember(const QString &word, bool correct);

    QString m_language;
    str_enchant_broker *m_broker;
    str_enchant_dict *m_dict;
    // Words already asked about: prose repeats its words, and a recheck asks again.
    QHash<QString, bool> m_verdicts;
};
