#pragma once

#include <QString>

// The post the preview's benchmarks type into: sections as people write them (headings,
// paragraphs with every kind of span, lists, a quote, code, a table and an image), repeated with
// growing numbers up to the size asked for.
namespace RealisticPost {

// One section of a post as people write them; the fixture repeats it with growing numbers.
inline QString section(int number)
{
    const QString n = QString::number(number);
    return QStringLiteral(
               "## Section %1: notes on the build\n\n"
               "This paragraph has *emphasis*, **strong words**, `inline code` and a "
               "[link to the docs](https://example.com/docs/%1 \"Docs %1\"). It goes on for a "
               "while, the way paragraphs in a blog post do, with a second sentence that adds a "
               "detail or two and a third one that wraps the thought up.\n"
               "A soft break continues it, and ~~an old remark~~ is struck through.\n\n"
               "- first point with a [reference](http://example.org/%1)\n"
               "- second point in **bold**\n"
               "  - a nested detail\n"
               "- [x] a finished task\n\n"
               "1. step one\n"
               "2. step two\n\n"
               "> A quotation with *some emphasis* that runs over more than one line of the\n"
               "> preview, as quotations do.\n\n"
               "```cpp\n"
               "int section%1(int value)\n"
               "{\n"
               "    // doubles the value\n"
               "    return value * 2 + %1;\n"
               "}\n"
               "```\n\n"
               "| Name | Kind | Size |\n"
               "|:-----|:----:|-----:|\n"
               "| alpha | file | %1 |\n"
               "| beta | folder | 42 |\n\n"
               "![figure %1](http://127.0.0.1:9/figures/%1.png)\n\n"
               "A closing paragraph for section %1 with plain words only.\n\n")
        .arg(n);
}

inline QString post(int bytes)
{
    QString text;
    for (int number = 1; text.size() < bytes; ++number)
        text += section(number);
    return text;
}

} // namespace RealisticPost
