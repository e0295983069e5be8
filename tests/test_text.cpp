// Reply text, state files, the station sort, volumes and the error box's full stop.
#include "base/device_text.h"
#include "base/failure.h"
#include "base/output_filter.h"
#include "base/translations.h"
#include "control/reply_text.h"
#include "control/state_files.h"
#include "control/stations.h"
#include "control/volume.h"
#include "platform/socket_failure.h"
#include "worst_order.h"

#include <QCollator>
#include <QRandomGenerator>

#include <QTest>

// Data-driven Qt tests. Each `_data` slot adds named columns and rows, and QTest runs the slot of
// the same name once per row; that slot reads the row's values with QFETCH.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    // What the browser engine's processes print: escape sequences and other
    // control characters go, long lines are cut, a flood is counted.
    void engineOutput_data()
    {
        // Raw bytes given to the filter, compared with what it hands back joined together.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("ERROR:webrtc_sdp.cc(1) Failed\n")
                               << QByteArray("ERROR:webrtc_sdp.cc(1) Failed\n");
        // Three kinds of escape sequence go with everything inside them: an OSC ended by BEL, a
        // CSI colour sequence, and an OSC ended by ESC backslash. Only the printable letters a, b,
        // c and d are left.
        QTest::newRow("title, colour and clipboard") << QByteArray("a\x1b]0;TITLE\x07"
                                                                   "b\x1b[31mc\x1b]52;c;Y3VybA==\x1b\\d\n")
                                                     << QByteArray("abcd\n");
        // A carriage return and a backspace are dropped, and so is the two-byte UTF-8 form of the
        // C1 control U+009B. The "1m" after it stays, so parameters that follow a C1 introducer
        // are not eaten. The tab survives.
        QTest::newRow("other controls and C1") << QByteArray("x\ry\x08z\xc2\x9b"
                                                             "1mw\t!\n")
                                               << QByteArray("xyz1mw\t!\n");
        // A line with no newline yet is held back, so feed returns nothing for it.
        QTest::newRow("no line end yet") << QByteArray("half") << QByteArray();
    }
    void engineOutput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, shown);
        OutputFilter filter;
        QByteArray out;
        // feed returns only complete lines, each with its newline, so joining them rebuilds the
        // filtered stream.
        for (const std::string &line : filter.feed(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            out += QByteArray::fromStdString(line);
        QCOMPARE(out, shown);
    }
    void engineOutputFlood()
    {
        OutputFilter filter;
        // The time is passed in rather than read from the clock, so the one-second windows are the
        // same on every run.
        const auto start = OutputFilter::Clock::now();
        std::string flood;
        for (int i = 0; i < 10000; ++i)
            flood += "line " + std::to_string(i) + '\n';
        // 10000 numbered lines plus one 5000-byte line make 10001 lines in a single feed.
        flood += std::string(5000, 'x') + '\n';
        std::vector<std::string> shown = filter.feed(flood, start);
        // Within one second only LinesPerSecond lines get through; the rest are only counted.
        QCOMPARE(int(shown.size()), OutputFilter::LinesPerSecond);
        // The next second: the count of what was left out, then more lines.
        shown = filter.feed("next\n", start + std::chrono::milliseconds(1100));
        QCOMPARE(shown.size(), std::size_t(2));
        // 10001 lines fed and 9981 dropped means 20 were shown. Both checks hold only if
        // LinesPerSecond is 20.
        QCOMPARE(shown[0], std::string("orvex-manager: 9981 more line(s) of the browser engine's output left out\n"));
        QCOMPARE(shown[1], std::string("next\n"));
        // A long line is cut at its bound, once.
        OutputFilter one;
        // A fresh filter, so the rate count of the flood above plays no part.
        shown = one.feed(std::string(5000, 'y') + "\nz\n", start);
        QCOMPARE(shown.size(), std::size_t(2));
        // The cut line is four bytes longer than MaxLineBytes: the bound plus what the filter adds
        // after the cut. The rest of the long line is not shown again as a second line.
        QCOMPARE(shown[0].size(), OutputFilter::MaxLineBytes + 4);
        QCOMPARE(shown[1], std::string("z\n"));
    }

    // Which catalogs a user's UI languages (as QLocale lists them) get.
    void programLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("language");
        const QStringList both { "el", "en" };
        // The C locale selects no catalog; the empty result means the program keeps its source
        // texts.
        QTest::newRow("C locale: the source texts") << QStringList { "C" } << both << "";
        QTest::newRow("no languages at all") << QStringList {} << both << "";
        QTest::newRow("Greek") << QStringList { "el-GR", "el-Grek-GR", "el" } << both << "el";
        QTest::newRow("US English") << QStringList { "en-US", "en-Latn-US", "en" } << both << "en";
        // A language with no catalog falls back to English.
        QTest::newRow("German reads English") << QStringList { "de-DE", "de-Latn-DE", "de" } << both << "en";
        // The first entry that has a catalog wins, even after several entries that have none.
        QTest::newRow("Greek as the second choice")
            << QStringList { "de", "de-Latn-DE", "el", "el-GR" } << both << "el";
        // "en-GB" matches the "en" catalog by its language part and wins because it comes before
        // Greek.
        QTest::newRow("English first, Greek second") << QStringList { "en-GB", "el" } << both << "en";
        // English is the answer even when only Greek is offered, so English needs no catalog of
        // its own.
        QTest::newRow("only Greek offered, French asked") << QStringList { "fr-FR" } << QStringList { "el" } << "en";
        QTest::newRow("an unknown name is skipped") << QStringList { "xx-YY", "el" } << both << "el";
    }
    void programLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QStringList, available);
        QFETCH(QString, language);
        // The :: prefix calls the free function rather than this slot of the same name.
        QCOMPARE(::programLanguage(uiLanguages, available), language);
    }

    // Every message of the layers below the window comes from the Greek
    // catalog when it is installed, with its arguments in place.
    void failuresTranslated()
    {
        // installTranslations returns the language it installed.
        QCOMPARE(installTranslations({ "orvex_core" }, { "el-GR" }), QStringLiteral("el"));
        QCOMPARE(Failure::cancelled().message(), QStringLiteral("Ακυρώθηκε"));
        QCOMPARE(Failure::indexOutOfBounds(-1).message(), QStringLiteral("Δείκτης λίστας εκτός ορίων (-1)"));
        // Only the start is compared; the rest of the socket message is not checked here.
        QVERIFY(socketFailure(111).message().startsWith(QStringLiteral("Σφάλμα υποδοχής # 111\r\n")));
        // Installing with "C" returns an empty language and brings back the source texts. Later
        // slots, which QTest runs in declaration order, compare English messages and depend on
        // this.
        QCOMPARE(installTranslations({ "orvex_core" }, { "C" }), QString());
        QCOMPARE(Failure::cancelled().message(), QStringLiteral("Cancelled"));
    }

    void replyLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        // CRLF, LF and bare CR each end a line.
        QTest::newRow("crlf") << QByteArray("OK\r\ndone") << QStringList { "OK", "done" };
        // A trailing line break adds no empty last line.
        QTest::newRow("lf") << QByteArray("OK\ndone\n") << QStringList { "OK", "done" };
        QTest::newRow("cr") << QByteArray("OK\rdone\r") << QStringList { "OK", "done" };
        // A leading break does give an empty first line.
        QTest::newRow("leading break") << QByteArray("\r\nOK") << QStringList { "", "OK" };
        QTest::newRow("empty line inside") << QByteArray("a\n\nb") << QStringList { "a", "", "b" };
        // The length is given explicitly because the char* constructor would stop at the NUL; the
        // text ends at the NUL anyway.
        QTest::newRow("nul ends") << QByteArray("OK\0rest\nmore", 12) << QStringList { "OK" };
        QTest::newRow("empty") << QByteArray() << QStringList {};
        // Byte order marks are removed, and UTF-16 in either byte order is decoded.
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFOK") << QStringList { "OK" };
        // The explicit length keeps the embedded zero bytes of the UTF-16 text.
        QTest::newRow("utf16le bom") << QByteArray("\xFF\xFEO\0K\0", 6) << QStringList { "OK" };
        QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\0O\0K", 6) << QStringList { "OK" };
    }
    void replyLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        // Bytes are decoded into text first, then split into lines.
        QCOMPARE(textLines(decodeDeviceText(body)), lines);
    }

    void firstLineOfEmptyBodyFails()
    {
        try {
            firstReplyLine(QByteArray());
            QFAIL("no failure");
        } catch (const Failure &f) {
            QCOMPARE(f.message(), QStringLiteral("List index out of bounds (0)"));
        }
        // A body that starts with a line break has an empty first line, which is returned, not
        // treated as a failure.
        QCOMPARE(firstReplyLine("\r\nsecond"), QString());
        QCOMPARE(firstReplyLine("Volume set to 35\r\ndone\r\n"), QStringLiteral("Volume set to 35"));
    }

    void oneInteger_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("35") << QByteArray("35") << true << 35;
        QTest::newRow("leading space") << QByteArray(" 35") << true << 35;
        // "$23", "0x23" and "X1f" are hexadecimal, 35, 35 and 31.
        QTest::newRow("dollar hex") << QByteArray("$23") << true << 35;
        QTest::newRow("0x hex") << QByteArray("0x23") << true << 35;
        QTest::newRow("X hex") << QByteArray("X1f") << true << 31;
        QTest::newRow("negative") << QByteArray("-7") << true << -7;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        // Only the int range is checked; any narrower limit is applied elsewhere.
        QTest::newRow("150 passes, the slider clamps") << QByteArray("150") << true << 150;
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        // Written through long long because -2147483648 as a literal negates a value too big for
        // int.
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483648LL);
        // Leading space is accepted, but trailing space or a line break is not.
        QTest::newRow("line break after") << QByteArray("35\r\n") << false << 0;
        QTest::newRow("space after") << QByteArray("35 ") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        // One past INT_MAX is refused, not wrapped.
        QTest::newRow("too big") << QByteArray("2147483648") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        QTest::newRow("hex prefix only") << QByteArray("$") << false << 0;
        QTest::newRow("letters") << QByteArray("abc") << false << 0;
    }
    void oneInteger()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(int, value);
        try {
            // The :: prefix calls the parser, not this slot.
            const int parsed = ::oneInteger(body);
            // Reaching this line for a row marked invalid fails the test.
            QVERIFY2(valid, "accepted an invalid body");
            QCOMPARE(parsed, value);
        } catch (const Failure &f) {
            QVERIFY2(!valid, qPrintable(f.message()));
            // The message quotes the body read as Latin-1.
            QCOMPARE(f.message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(body)));
        }
    }

    // A message quotes at most 200 characters of what a box sent: a 16 MB
    // volume file makes a short message.
    void longDeviceTextIsQuotedShort()
    {
        QCOMPARE(quoted(QString(200, u'x')), QString(200, u'x'));
        // 201 characters are cut to 200, and U+2026 (horizontal ellipsis) is added.
        QCOMPARE(quoted(QString(201, u'x')), QString(200, u'x') + QChar(0x2026));
        // A cut never leaves half of a surrogate pair behind.
        const QString notes = QString(199, u'x') + QString::fromUtf8("\U0001F3B5\U0001F3B5");
        QCOMPARE(quoted(notes), QString(199, u'x') + QChar(0x2026));
        try {
            ::oneInteger(QByteArray(16 * 1024 * 1024, 'v'));
            QFAIL("no failure");
        } catch (const Failure &f) {
            QCOMPARE(f.message(),
                QStringLiteral("'%1%2' is not a valid integer value").arg(QString(200, u'v')).arg(QChar(0x2026)));
        }
    }

    void fileLines()
    {
        // The UTF-8 mark is dropped, mixed CRLF and LF both split, and the lines keep their file
        // order.
        QCOMPARE(::fileLines("\xEF\xBB\xBF"
                             "Beta\r\nalpha\nGamma\n"),
            (QStringList { "Beta", "alpha", "Gamma" }));
        QCOMPARE(::fileLines("Caf\xC3\xA9\n"), QStringList { QStringLiteral("Café") });
        QCOMPARE(::fileLines(""), QStringList {});
        // The second argument caps the number of lines read: 2 keeps "a" and "b". With 0, nothing
        // is read.
        QCOMPARE(::fileLines("a\nb\nc\nd", 2), (QStringList { "a", "b" }));
        QCOMPARE(::fileLines("a\nb", 0), QStringList {});
    }

    // No byte of a device's text is lost: valid UTF-8 is read as such, anything
    // else in the system's 8-bit code page (Windows-1252 under a UTF-8 locale).
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("OK") << "OK";
        QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Café");
        // "\xE9" is not valid UTF-8, so the whole text is read in the 8-bit code page, and 0xE9
        // becomes é.
        QTest::newRow("8-bit at the end") << QByteArray("Caf\xE9") << QStringLiteral("Café");
        QTest::newRow("one 8-bit byte") << QByteArray("\xE9") << QStringLiteral("é");
        QTest::newRow("8-bit in a station file") << QByteArray("bad\xFFx") << QStringLiteral("badÿx");
        // Windows-1252 maps 0x80 to the euro sign and 0x93 and 0x94 to curly quotes. 0x81 has no
        // mapping there and is kept as U+0081.
        QTest::newRow("windows-1252 range") << QByteArray("\x80\x93q\x94\x81") << QStringLiteral("€“q”\u0081");
        // A UTF-8 sequence cut short at the end counts as invalid, so 0xC3 is read as the 8-bit Ã.
        QTest::newRow("cut utf-8 sequence") << QByteArray("ab\xC3") << QStringLiteral("abÃ");
        // With a UTF-8 mark the text stays UTF-8, and the bad byte becomes the replacement
        // character instead of switching code pages.
        QTest::newRow("utf-8 mark, bad byte kept") << QByteArray("\xEF\xBB\xBF"
                                                                 "a\xFF")
                                                   << QStringLiteral("a\uFFFD");
        // In UTF-16 a lone trailing byte becomes U+FFFD instead of being dropped.
        QTest::newRow("utf-16 odd byte kept") << QByteArray("\xFF\xFEO\0K", 5) << QStringLiteral("O\uFFFD");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeDeviceText(bytes), text);
    }

    void stationSort()
    {
        // Texts and URLs are paired by index. An extra URL such as "u4" is ignored; fewer URLs
        // than texts fails (see shortUrlListFails).
        StationList list = StationList::fromLines({ "Beta", "alpha", "Gamma" }, { "u1", "u2", "u3", "u4" });
        list.sortByLocale();
        QCOMPARE(list.texts(), (QStringList { "alpha", "Beta", "Gamma" }));
        // Each entry's IP moves with its text through the sort.
        QCOMPARE(list.at(1).IP, QStringLiteral("u1"));
        QCOMPARE(list.at(0).IP, QStringLiteral("u2"));
    }

    // Equal texts keep the order this quicksort gives them.
    void stationSortEqualTexts()
    {
        StationList list = StationList::fromLines({ "b", "a", "B", "a", "A" }, { "1", "2", "3", "4", "5" });
        // The comparator returns negative, zero or positive, like QString::compare.
        list.sort([](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive); });
        QStringList order;
        for (int i = 0; i < list.size(); ++i)
            order << list.at(i).IP;
        // The order an independent replay of the same partition steps gives.
        QCOMPARE(order, (QStringList { "4", "2", "5", "1", "3" }));
    }

    // The sort keeps exactly the order of the plain recursive quicksort, equal
    // texts included; it only recurses less deeply and compares keys.
    void stationSortMatchesRecursion()
    {
        // The reference sort compares with a case-insensitive collator of the system locale, so
        // its order can be matched against sortByLocale.
        QCollator collator(QLocale::system());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Case pairs, an umlaut and shared prefixes make many keys that compare equal, where an
        // unstable sort shows its order.
        const QStringList alphabet { "a", "A", "b", "B", "\u00e4", "c", "ab", "Ab" };
        // A fixed seed makes every run draw the same 300 lists.
        QRandomGenerator random(1234);
        for (int round = 0; round < 300; ++round) {
            QStringList texts, ids;
            // Sizes run from 0 to 119, so empty and one-entry lists are covered.
            const int n = int(random.bounded(0, 120));
            for (int i = 0; i < n; ++i) {
                texts << alphabet.at(int(random.bounded(alphabet.size())));
                ids << QString::number(i);
            }
            // The recursive version, written out as it always was.
            std::vector<std::pair<QString, QString>> v;
            for (int i = 0; i < n; ++i)
                v.emplace_back(texts[i], ids[i]);
            // Hoare partitioning around the middle element. The left part is handled by recursion
            // and the right part by the outer loop.
            std::function<void(qsizetype, qsizetype)> recursive = [&](qsizetype l, qsizetype r) {
                qsizetype i;
                do {
                    i = l;
                    // p holds the index of the pivot element, not a copy of its text.
                    qsizetype j = r, p = (l + r) / 2;
                    do {
                        while (collator.compare(v[size_t(i)].first, v[size_t(p)].first) < 0)
                            ++i;
                        while (collator.compare(v[size_t(j)].first, v[size_t(p)].first) > 0)
                            --j;
                        if (i <= j) {
                            if (i != j)
                                std::swap(v[size_t(i)], v[size_t(j)]);
                            // When the pivot itself is swapped, p follows it, so later comparisons
                            // keep using the same element instead of whatever lands at the old
                            // index.
                            if (p == i)
                                p = j;
                            else if (p == j)
                                p = i;
                            ++i;
                            --j;
                        }
                    } while (i <= j);
                    if (l < j)
                        recursive(l, j);
                    l = i;
                } while (i < r);
            };
            // For an empty list r would be -1 and v[0] would be read, so the reference sort runs
            // only from two entries up.
            if (n >= 2)
                recursive(0, n - 1);
            StationList list = StationList::fromLines(texts, ids);
            list.sortByLocale();
            // IDs are compared position by position, so even equal texts must land exactly where
            // the reference puts them.
            for (int i = 0; i < n; ++i)
                QCOMPARE(list.at(i).IP, v[size_t(i)].second);
        }
    }

    // The crafted worst order of the largest list accepted sorts without a crash.
    void stationSortWorstOrder()
    {
        const QStringList texts = worstStationOrder(10000);
        // The texts double as IPs, since only the resulting order is checked.
        StationList list = StationList::fromLines(texts, texts);
        list.sortByLocale();
        const QStringList sorted = list.texts();
        // std::is_sorted uses QString's operator< here, not the locale's order.
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()));
        QCOMPARE(sorted.size(), 10000);
    }

    void shortUrlListFails()
    {
        try {
            // Three texts with two URLs fail at index 2, the first text that has no URL.
            StationList::fromLines({ "a", "b", "c" }, { "u1", "u2" });
            QFAIL("no failure");
        } catch (const Failure &f) {
            QCOMPARE(f.message(), QStringLiteral("List index out of bounds (2)"));
        }
    }

    void stationLookupOutOfRange()
    {
        const StationList list = StationList::fromLines({ "a" }, { "u" });
        // Negative indices and the index one past the end are all refused, and the message carries
        // the index as given.
        for (int index : { -1, -2, 1 }) {
            try {
                list.at(index);
                QFAIL("no failure");
            } catch (const Failure &f) {
                QCOMPARE(f.message(), QStringLiteral("List index out of bounds (%1)").arg(index));
            }
        }
    }

    void volumeRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Halves round to even: 42.5 goes to 42, 43.5 to 44, 20.5 to 20, 21.5 to 22.
        QTest::newRow("42.5") << 42.5 << "42";
        QTest::newRow("43.5") << 43.5 << "44";
        QTest::newRow("20.5") << 20.5 << "20";
        QTest::newRow("21.5") << 21.5 << "22";
        QTest::newRow("57.4") << 57.4 << "57";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("100") << 100.0 << "100";
    }
    void volumeRounding()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(volumeText(value), text);
    }

    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A full stop is added after a letter, a digit or a quote mark, but not after an existing
        // full stop or a closing bracket. An empty message stays empty.
        QTest::newRow("letter") << "Connection refused"
                                << "Connection refused.";
        QTest::newRow("full stop") << "Connection Closed Gracefully."
                                   << "Connection Closed Gracefully.";
        QTest::newRow("closing bracket") << "List index out of bounds (0)"
                                         << "List index out of bounds (0)";
        QTest::newRow("digit") << "HTTP/1.1 404 Not Found 4"
                               << "HTTP/1.1 404 Not Found 4.";
        QTest::newRow("quote") << "'x' is not a valid integer value"
                               << "'x' is not a valid integer value.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
