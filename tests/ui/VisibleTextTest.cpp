// The cuts of long text for drawing: never half a character, the start or
// the middle kept, and the bound of what a box can show.
#include <QTest>
#include <string>

#include "ui/VisibleText.h"

namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t maxChars;
    std::string prefix;
    std::string middle;
};

// "中" and "文" take three bytes each, "😀" four.
const CutCase kCuts[] = {
    {"empty", "", 3, "", ""},
    {"short ASCII kept", "abc", 3, "abc", "abc"},
    {"long ASCII", "abcdefg", 3, "abc", "cde"},
    {"even surplus", "abcdef", 2, "ab", "cd"},
    {"no characters", "abc", 0, "", ""},
    {"Chinese kept whole", "中文中文中", 2, "中文", "文中"},
    {"short Chinese kept", "中文", 2, "中文", "中文"},
    {"four-byte characters", "a😀b😀c", 3, "a😀b", "😀b😀"},
    {"line breaks count", "a\r\nb\r\nc", 4, "a\r\nb", "\r\nb\r"},
};

}  // namespace

class VisibleTextTest : public QObject {
    Q_OBJECT
  private slots:
    void cuts() {
        for (const CutCase& cut : kCuts) {
            QCOMPARE_EQ(std::string(vorlan::Utf8Prefix(cut.text, cut.maxChars)), cut.prefix);
            QCOMPARE_EQ(std::string(vorlan::Utf8Middle(cut.text, cut.maxChars)), cut.middle);
        }
    }

    // A long text is read no further than the cut: its prefix is a view into
    // it, of exactly the characters asked for.
    void prefixOfAHugeText() {
        const std::string huge(50'000'000, 'x');
        const std::string_view prefix = vorlan::Utf8Prefix(huge, 4000);
        QCOMPARE_EQ(prefix.size(), std::size_t{4000});
        QCOMPARE_EQ(static_cast<const void*>(prefix.data()), static_cast<const void*>(huge.data()));
    }

    void trimTrailingBlanks() {
        const std::pair<std::string, std::string> cases[] = {
            {"line\r\n", "line"}, {"line \t\r\n\r\n", "line"}, {"  ", ""}, {"", ""},
            {" a b ", " a b"},    {"中文\n", "中文"},
        };
        for (const auto& [text, trimmed] : cases) {
            QCOMPARE_EQ(std::string(vorlan::TrimTrailingBlanks(text)), trimmed);
        }
    }

    void mostVisibleChars() {
        struct Box {
            int width;
            int height;
            int font;
            std::size_t most;
        };
        const Box boxes[] = {
            {3000, 0, 8, 3001},      // one line, a pixel a character
            {1920, 180, 16, 11532},  // 12 lines of 961
            {800, 0, 30, 161},       // 5 px a character
            {0, 0, 0, 1},           {-5, -5, -5, 1},
        };
        for (const Box& box : boxes) {
            QCOMPARE_EQ(vorlan::MostVisibleChars(box.width, box.height, box.font), box.most);
        }
    }
};

QTEST_MAIN(VisibleTextTest)
#include "VisibleTextTest.moc"
