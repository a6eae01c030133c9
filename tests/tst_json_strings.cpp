/*
 * Feeds a table of JSON texts to JsonStrings::readObject and holds its answers against Qt's own
 * parser. A row carries the bytes and whether readObject must return a value; where it must not,
 * the test ends once the optional proves empty. For accepted rows QJsonDocument parses the same
 * bytes, and its object serves as the expected result, so the table needs no expected strings.
 */
#include "base/json_strings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestJsonStrings : public QObject
{
    Q_OBJECT

private slots:
    void readsObjectsOfStringsAsQtDoes_data();
    void readsObjectsOfStringsAsQtDoes();
};

void TestJsonStrings::readsObjectsOfStringsAsQtDoes_data()
{
    // QFETCH finds a column by the name of its variable, so a column and its variable must be
    // renamed together.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readHere"); // or left to Qt's reader, whatever that makes of it
    const auto row = [](const char *name, const QByteArray &json, bool readHere) {
        QTest::newRow(name) << json << readHere;
    };
    row("an empty object", "{}", true);
    row("space everywhere JSON allows it", " \t\r\n{ \"a\" : \"b\" ,\n\"c\":\"d\" }\n", true);
    row("every short escape", R"({"k":"\" \\ \/ \b \f \n \r \t"})", true);
    row("unicode escapes in either case", R"({"k":"\u00e9\u00C9\u4e2d"})", true);
    row("an escaped surrogate pair", R"({"k":"\ud83d\ude00"})", true);
    row("an escaped lone half of a pair", R"({"k":"a\ud800b"})", true);
    // Sequences of one, two, three and four bytes: a, C3 A9, E4 B8 AD and F0 9F 98 80.
    row("UTF-8 of every length", "{\"k\":\"a \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"}", true);
    row("an empty key and value", R"({"":""})", true);
    row("an escaped key", R"({"k\"\u00e9":"v"})", true);

    row("a number", R"({"k":1})", false);
    row("an object inside", R"({"k":{"a":"b"}})", false);
    row("an array inside", R"({"k":["a"]})", false);
    row("null", R"({"k":null})", false);
    // Valid JSON, yet readObject must give no value instead of picking one of the two.
    row("a key twice", R"({"k":"a","k":"b"})", false);
    row("an array", R"(["a"])", false);
    row("a byte order mark", "\xEF\xBB\xBF{\"k\":\"v\"}", false);

    row("a control character as it is", "{\"k\":\"a\tb\"}", false);
    row("an escape JSON has not", R"({"k":"\x"})", false);
    row("a short unicode escape", R"({"k":"\u12"})", false);
    row("a unicode escape with a sign", R"({"k":"\u+123"})", false);
    row("a backslash at the end", "{\"k\":\"\\", false);
    // C3 needs a continuation byte from 80 to BF, and 28 is a plain bracket.
    row("bytes that are not UTF-8", "{\"k\":\"\xC3\x28\"}", false);
    row("a UTF-8 sequence cut by the quote", "{\"k\":\"\xE4\xB8\"}", false);
    row("garbage after the object", R"({"k":"v"}x)", false);
    row("a string not closed", R"({"k":"v})", false);
    row("a comma too many", R"({"k":"v",})", false);
    row("no colon", R"({"k" "v"})", false);
    row("cut short", R"({"k":"v")", false);
    row("nothing", "", false);
}

void TestJsonStrings::readsObjectsOfStringsAsQtDoes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readHere);
    const std::optional<QHash<QString, QString>> read = JsonStrings::readObject(json);
    QCOMPARE(read.has_value(), readHere);
    if (!read)
        return;
    QJsonParseError error;
    const QJsonObject expected = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The loop visits expected keys alone, so an extra key in the result shows up here.
    QCOMPARE(read->size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(read->value(it.key()), it.value().toString());
}

QTEST_GUILESS_MAIN(TestJsonStrings)
#include "tst_json_strings.moc"
