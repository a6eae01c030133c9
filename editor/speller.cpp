#include "editor/speller.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <enchant.h>

#include <mutex>

namespace {

// A bound on what the remembered verdicts hold; past it they are forgotten and asked again.
constexpr qsizetype maxRememberedWords = 50'000;

// Enchant takes apostrophes as typed on a keyboard.
QByteArray enchantWord(const QString &word)
{
    QString plain = word;
    plain.replace(QChar(0x2019), u'\'');
    return plain.toUtf8();
}

QString enchantConfigDir()
{
    const QString configured = qEnvironmentVariable("ENCHANT_CONFIG_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/enchant");
}

// Enchant takes an unreadable word list as an empty one, and would lose what the user added
// before; such a list turns checking off instead.
bool wordListIsReadable(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.isReadable());
}

// Hunspell's dictionaries share one case table, made by the first dictionary opened and freed by
// the last one closed, with no lock of its own: a workspace closed while another opens its
// dictionary on a pool thread could free the table under the opening. Brokers and dictionaries
// are therefore made and freed one at a time.
std::mutex &enchantLifetimes()
{
    static std::mutex lifetimes;
    return lifetimes;
}

} // namespace

QStringList Speller::languages()
{
    const std::lock_guard lock(enchantLifetimes());
    EnchantBroker *broker = enchant_broker_init();
    QStringList found;
    enchant_broker_list_dicts(
        broker,
        [](const char *tag, const char *, const char *, const char *, void *list) {
            static_cast<QStringList *>(list)->append(QString::fromUtf8(tag));
        },
        &found);
    enchant_broker_free(broker);
    found.sort();
    found.removeDuplicates();
    return found;
}

QString Speller::wordListPath(const QString &language)
{
    return QDir(enchantConfigDir()).filePath(language + QStringLiteral(".dic"));
}

std::unique_ptr<Speller> Speller::open(const QString &language, QString &failure)
{
    if (!wordListIsReadable(wordListPath(language))) {
        failure = QStringLiteral("spelling: the word list %1 cannot be read")
                      .arg(QDir::toNativeSeparators(wordListPath(language)));
        return nullptr;
    }
    const std::lock_guard lock(enchantLifetimes());
    EnchantBroker *broker = enchant_broker_init();
    // Hunspell first: its dictionaries are the ones the app is installed with, and it keeps no word
    // list of its own beside Enchant's (Aspell would add words to its own list too).
    const QByteArray tag = language.toUtf8();
    enchant_broker_set_ordering(broker, tag.constData(), "hunspell,nuspell,aspell");
    EnchantDict *dict = enchant_broker_request_dict(broker, tag.constData());
    if (!dict) {
        const char *error = enchant_broker_get_error(broker);
        failure =
            QStringLiteral("spelling: no dictionary for %1%2")
                .arg(language, error ? QStringLiteral(": ") + QString::fromUtf8(error) : QString());
        enchant_broker_free(broker);
        return nullptr;
    }
    return std::unique_ptr<Speller>(new Speller(language, broker, dict));
}

Speller::Speller(QString language, EnchantBroker *broker, EnchantDict *dict)
    : m_language(std::move(language)), m_broker(broker), m_dict(dict)
{
}

Speller::~Speller()
{
    const std::lock_guard lock(enchantLifetimes());
    enchant_broker_free_dict(m_broker, m_dict);
    enchant_broker_free(m_broker);
}

std::optional<bool> Speller::isCorrect(const QString &word)
{
    const auto known = m_verdicts.constFind(word);
    if (known != m_verdicts.cend())
        return *known;
    const QByteArray bytes = enchantWord(word);
    const int verdict = enchant_dict_check(m_dict, bytes.constData(), bytes.size());
    if (verdict < 0)
        return std::nullopt;
    remember(word, verdict == 0);
    return verdict == 0;
}

QStringList Speller::suggestions(const QString &word, int count)
{
    const QByteArray bytes = enchantWord(word);
    size_t found = 0;
    char **list = enchant_dict_suggest(m_dict, bytes.constData(), bytes.size(), &found);
    QStringList best;
    for (size_t i = 0; i < found && best.size() < count; ++i) {
        const QString suggestion = QString::fromUtf8(list[i]);
        if (!best.contains(suggestion))
            best.append(suggestion);
    }
    if (list)
        enchant_dict_free_string_list(m_dict, list);
    return best;
}

bool Speller::addToWordList(const QString &word, QString &failure)
{
    const QByteArray bytes = enchantWord(word);
    enchant_dict_add(m_dict, bytes.constData(), bytes.size());
    if (const char *error = enchant_dict_get_error(m_dict)) {
        failure = QStringLiteral("spelling: %1 could not be added: %2")
                      .arg(word, QString::fromUtf8(error));
        return false;
    }
    remember(word, true);
    return true;
}

void Speller::ignore(const QString &word)
{
    const QByteArray bytes = enchantWord(word);
    enchant_dict_add_to_session(m_dict, bytes.constData(), bytes.size());
    remember(word, true);
}

void Speller::remember(const QString &word, bool correct)
{
    if (m_verdicts.size() >= maxRememberedWords)
        m_verdicts.clear();
    m_verdicts.insert(word, correct);
}
