// Time of the preview's image-link rewriting on realistic posts and on megabyte-long lines built
// to make reading images or replacing them slow.

#include "preview/image_link_rewriter.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds each text in memory, runs ImageLinkRewriter::rewrite over it repeatedly and prints the
// median time as one BENCH line on standard output. The generators run outside the timed region,
// so building a text costs nothing in the figures. Each text goes from main to report, which times
// it through medianMilliseconds and hands the figure back; main keeps the largest one of the
// hostile texts for a summary line. Sizes count QChars of two bytes each, so a megabyte of text
// here occupies about two megabytes of memory.
constexpr qsizetype kilobyte = 1024;
constexpr qsizetype megabyte = 1024 * kilobyte;

// Whole blocks of a blog post, cycled until the text is long enough: about two images per
// kilobyte, half of them on the web, with captions, links, parentheses, code and img tags.
QString post(qsizetype size)
{
    QString text;
    // The section number goes into the headings and addresses, so no two sections are the same
    // text.
    for (int n = 0; text.size() < size; ++n) {
        const QString i = QString::number(n);
        text += QStringLiteral("## Section ") + i + QStringLiteral("\n\n");
        text += QStringLiteral("The measurements (taken on run ") + i +
                QStringLiteral(") show how the cache behaves under load; see the [notes]"
                               "(https://example.com/notes/") +
                i + QStringLiteral(") for details and the raw numbers from every machine.\n\n");
        text += QStringLiteral("![Figure ") + i +
                QStringLiteral("](https://example.com/blog/2024/images/figure-") + i +
                QStringLiteral(".png)\n\n");
        text += QStringLiteral("A local sketch ![sketch ") + i +
                QStringLiteral("](images/sketch-") + i +
                QStringLiteral(".png) sits next to the text (drawn by hand) and the code:\n\n");
        text += QStringLiteral("```cpp\nint area(int w, int h) { return w * h; } // (") + i +
                QStringLiteral(")\n```\n\n");
        // Both remainders are zero for section 0, so even the shortest post has an img tag and a
        // badge. Eight consecutive sections hold 19 images: eight figures, eight sketches, two img
        // tags and one badge.
        if (n % 4 == 0)
            text += QStringLiteral("<img src=\"https://example.com/photos/photo-") + i +
                    QStringLiteral(".jpg\" width=\"600\">\n\n");
        if (n % 8 == 0)
            text += QStringLiteral("![build](https://example.com/badge-") + i +
                    QStringLiteral(".svg)\n\n");
        text += QStringLiteral("- item one with `code()`\n- item two (with a remark)\n\n");
        text += QStringLiteral(
            "Most of the time goes into waiting: the disk answers in a few milliseconds, the "
            "network in tens, and the user notices anything above a hundred. Caching the parsed "
            "form of each post (keyed by its path and modification time) removes the first cost "
            "entirely; batching the requests removes most of the second. What remains is the "
            "rendering itself, which scales with the length of the post and not with the number "
            "of posts, so a long post is the case worth measuring again after every change.\n\n");
    }
    // Cuts after the last newline at or before index `size`, so the post ends with a complete line
    // instead of half an image. The newline may sit at `size` itself, which makes the result one
    // character longer than asked.
    return text.left(text.lastIndexOf(QLatin1Char('\n'), size) + 1);
}

// Repeats `unit` without adding a newline, so a unit that has none yields a single line. The
// division rounds down: the seven characters of "![a](b)" fit 149,796 times, giving 1,048,572
// characters, four short of a megabyte. `unit` must not be empty, since its size is the divisor.
QString line(const QString &unit)
{
    return unit.repeated(megabyte / unit.size());
}

// Ten thousand web images with their captions on one line of about a megabyte.
QString tenThousandImagesOnOneLine()
{
    QString text;
    // A round adds about 105 characters, which brings the line to just under a megabyte. The title
    // and the parenthesised remark put quotes and parentheses around the address that are not part
    // of it.
    for (int n = 0; n < 10000; ++n)
        text += QStringLiteral("Figure ") + QString::number(n) +
                QStringLiteral(": ![figure](https://example.com/blog/2024/images/figure-") +
                QString::number(n) + QStringLiteral(".png \"A figure\") (see the notes). ");
    return text + QLatin1Char('\n');
}

// One image whose alt text nests brackets half a megabyte deep.
QString nestedBrackets()
{
    // 524,288 opening brackets are matched by as many closing ones, so the bracket before the
    // address is the one that pairs with the image's own "![".
    const qsizetype depth = megabyte / 2;
    return QStringLiteral("![") + QString(depth, QLatin1Char('[')) +
           QString(depth, QLatin1Char(']')) + QStringLiteral("](http://e.com/x.png)");
}

// Images that each appear on their own line and all again in one gallery line at the end: where
// each image's text were replaced all over the text, every replacement would walk the gallery.
QString sharedGallery()
{
    QString ownLines;
    QString gallery;
    // Both halves count towards the megabyte. A round adds about 107 characters once the number
    // has four digits, so the loop ends after roughly 9,800 images, each present exactly twice.
    for (int n = 0; ownLines.size() + gallery.size() < megabyte; ++n) {
        const QString image = QStringLiteral("![photo](https://example.com/gallery/photo-") +
                              QString::number(n) + QStringLiteral(".jpg)");
        ownLines += image + QStringLiteral("\n\n");
        gallery += image + QLatin1Char(' ');
    }
    return ownLines + gallery + QLatin1Char('\n');
}

// Returns the middle of the sorted times: index 5 of 11 runs, or the upper of the two middle ones
// for an even count. `runs` must be at least 1, because an empty list has no element to return.
double medianMilliseconds(const QString &text, int runs)
{
    std::vector<double> times;
    qsizetype sink = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The rewritten string is a temporary that dies at the end of this statement, so freeing
        // it is part of the measured time.
        sink += ImageLinkRewriter::rewrite(text).size();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    // A sum of sizes is not negative, so nothing is printed; the test merely makes the results
    // count as used, so that the calls cannot be dropped as dead work.
    if (sink < 0)
        std::puts("");
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `name` becomes the middle of the metric: "post_1MB" prints as image_links_post_1MB_ms. The flush
// gets each figure out before the next text starts, even when the output goes to a pipe.
double report(const char *name, const QString &text, int runs = 11)
{
    const double milliseconds = medianMilliseconds(text, runs);
    std::printf("BENCH image_links_%s_ms %.3f ms\n", name, milliseconds);
    std::fflush(stdout);
    return milliseconds;
}

} // namespace

int main()
{
    report("post_100KB", post(100 * kilobyte), 51);
    report("post_1MB", post(megabyte));

    struct Adversary {
        const char *name;
        QString text;
    };
    // All twenty texts exist before the first is timed, about 40 MB together. Related entries vary
    // how densely the openings lie: "![a](x(" packs two parentheses into seven characters, while
    // the far-apart variant has one opening in every 105, some 9,986 in all.
    const Adversary adversaries[] = {
        {"image_openings_1MB", line(QStringLiteral("!["))},
        {"image_starts_1MB", line(QStringLiteral("![a]("))},
        {"img_openings_1MB", line(QStringLiteral("<img"))},
        {"link_middles_1MB", line(QStringLiteral("]("))},
        {"closing_parentheses_1MB", line(QStringLiteral(")"))},
        {"local_images_one_line_1MB", line(QStringLiteral("![a](b)"))},
        {"web_images_one_line_1MB", line(QStringLiteral("![a](http://e.com/a.png)"))},
        {"openings_then_address_1MB",
         line(QStringLiteral("![")) + QStringLiteral("](http://e.com/x)")},
        {"img_tags_one_line_1MB", line(QStringLiteral("<img src=http://e.com/a.png>"))},
        {"src_in_one_tag_1MB", line(QStringLiteral("<img src=http")) + QLatin1Char('>')},
        {"long_image_against_parentheses_1MB",
         QStringLiteral("![](") + QString(5000, QLatin1Char(')')) + QStringLiteral("\n![") +
             line(QStringLiteral(")"))},
        {"unclosed_titles_1MB", line(QStringLiteral("![a](http://e.com/a.png \"t"))},
        {"unclosed_angle_addresses_1MB", line(QStringLiteral("![a](<http://e.com/a"))},
        {"unpaired_parentheses_1MB", line(QStringLiteral("![a](x("))},
        {"unpaired_parentheses_far_apart_1MB",
         line(QStringLiteral("![a](") + QString(100, QLatin1Char('x')))},
        {"nested_brackets_1MB", nestedBrackets()},
        {"escaped_openings_1MB", line(QStringLiteral("\\![a](http://e.com/a.png)"))},
        {"linked_images_one_line_1MB",
         line(QStringLiteral("[![a](http://e.com/a.png)](http://e.com/page)"))},
        {"images_in_one_link_1MB", QLatin1Char('[') +
                                       line(QStringLiteral("![a](http://e.com/a.png)")) +
                                       QStringLiteral("](http://e.com/page)")},
        {"ten_thousand_images_one_line_1MB", tenThousandImagesOnOneLine()},
    };
    // The summary is the largest median, not the largest single run, and covers this table only:
    // the realistic posts and the shared gallery stay out of it.
    double worst = 0;
    for (const Adversary &adversary : adversaries)
        worst = std::max(worst, report(adversary.name, adversary.text));
    std::printf("BENCH image_links_adversarial_1MB_ms %.3f ms\n", worst);

    // With three runs the median is the second fastest.
    report("shared_gallery_1MB", sharedGallery(), 3);
    return 0;
}
