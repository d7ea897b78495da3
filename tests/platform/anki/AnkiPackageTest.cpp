// The flash cards of the review list, on tone-coded lessons made for the
// test: the package is opened as Anki opens it (the zip archive with libzip,
// the collection with SQLite), and every clip is decoded with the real
// decoder to tell its length and which line it holds.
#include "platform/AnkiPackage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "platform/SoundDecoder.h"
#include "support/TempDir.h"
#include "support/ToneLesson.h"

namespace vorlan {
namespace {

// Every entry is marked at this time and the package is written for this day, so the deck name
// that the first test looks for, with 2027年1月3日 in it, does not depend on the clock.
constexpr LocalDateTime kToday{2027, 1, 3, 4, 39};

// Collects the whole sound in memory at 44100 Hz. The check is an EXPECT because an ASSERT needs a
// void function; after a failure the caller gets whatever samples came before it, perhaps none.
test::PcmAudio Decode(const std::string& path) {
    test::PcmAudio audio;
    audio.sampleRate = 44100;
    std::string error;
    EXPECT_TRUE(DecodeSound(
        path, audio.sampleRate,
        [&](std::span<const std::int16_t> piece) {
            for (const std::int16_t s : piece) {
                // Dividing by 32768 brings 16-bit samples into the range from -1 to just under 1:
                // -32768 gives -1 and 16384 gives 0.5.
                audio.samples.push_back(s / 32768.0f);
            }
        },
        &error))
        << error;
    return audio;
}

// The files of a zip archive, by name.
std::map<std::string, std::string> Unzip(const std::string& path) {
    std::map<std::string, std::string> files;
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    EXPECT_NE(archive, nullptr) << err;
    // An archive that does not open ends here with an empty map, which the caller's check of the
    // file count then rejects; the null handle must not reach the libzip calls below.
    if (archive == nullptr) {
        return files;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the uncompressed size, so the single read below has to return exactly that
        // many bytes.
        std::string bytes(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()),
                  static_cast<zip_int64_t>(bytes.size()));
        zip_fclose(file);
        // The name belongs to the archive, so it is copied into the map before zip_close. Two
        // files of one name would share an entry and make the count too low.
        files[st.name] = bytes;
    }
    zip_close(archive);
    return files;
}

// The rows of a query, each column as text.
std::vector<std::vector<std::string>> Query(const std::string& dbPath, const char* sql) {
    // Opened read-only, a missing file is an error; it is not created as an empty database.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            // SQLite's text lasts only until the next step, hence the copy. A NULL column becomes
            // "", the same as an empty text.
            row.emplace_back(text == nullptr ? "" : text);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// One entry to export and what both exports must make of it. SetUp builds the entry from lesson,
// line and text; the tests compare the rest by position, so output row i belongs to kCards[i].
struct CardCase {
    int lesson;  // 0 or 1
    int line;
    // The first "|" parts front from back: "<b>&|a|b" gives "<b>&" and "a|b". Without one the back
    // is empty, and a line break at the end is dropped.
    std::string text;
    std::string front;  // the note's front without its sound
    // HTML, so "<" and "&" are escaped. The lesson's name follows in small print after a <br>,
    // which is left out when the text has no back.
    std::string back;
    // Plain text without escaping; the package's sort field begins with it too.
    std::string csvFront;
    std::string csvBack;
    // How much longer than the line the clip is: 350 ms, less where the
    // lesson begins or ends within the lead or the tail.
    int extraMs;
};

// Lesson 0 has four lines, lesson 1 three; lines are 900 ms and more, each
// with its own pitches.
const std::vector<CardCase> kCards{
    {1, 1, "Excuse me!|打扰一下！\r\n", "Excuse me!", "打扰一下！<br><small>lesson two</small>",
     "Excuse me!", "打扰一下！", 350},
    {0, 2, "Is this your handbag?|这是你的手提包吗？", "Is this your handbag?",
     "这是你的手提包吗？<br><small>第1课 &amp; more</small>", "Is this your handbag?",
     "这是你的手提包吗？", 350},
    {0, 1, "Pardon?", "Pardon?", "<small>第1课 &amp; more</small>", "Pardon?", "", 350},
    // The first line: nothing before the lesson's start.
    {1, 0, "<b>&|a|b", "&lt;b&gt;&amp;", "a|b<br><small>lesson two</small>", "<b>&", "a|b", 300},
    // The last line: the clip ends with the lesson.
    {0, 3, "Thank you \"very\" much.|非常感谢。", "Thank you \"very\" much.",
     "非常感谢。<br><small>第1课 &amp; more</small>", "Thank you \"very\" much.", "非常感谢。", 50},
};

// Makes both lessons as MP3 files in a folder of the test's own and one entry per row of kCards,
// in the same order. The tests rely on that order when they compare by index.
class AnkiPackageTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string names[] = {"第1课 & more.mp3", "lesson two.mp3"};
        for (int i = 0; i < 2; ++i) {
            paths_[i] = dir_.File(names[i]);
            test::MakeToneMp3(paths_[i], lessons_[i].Segments());
        }
        for (const CardCase& c : kCards) {
            const test::ToneLesson& lesson = lessons_[c.lesson];
            // The entry covers the line exactly, so any extra length in the clip comes from the
            // export.
            const std::int64_t start = lesson.LineStartMs(c.line);
            entries_.push_back(ReviewEntry{paths_[c.lesson], start,
                                           start + lesson.lineMs[static_cast<std::size_t>(c.line)],
                                           c.text, kToday, 0});
        }
    }

    // The clip holds the line: its length, and its body tone in the middle
    // of the line's stretch.
    void ExpectClipOfLine(const std::string& clipPath, const CardCase& c) {
        const test::ToneLesson& lesson = lessons_[c.lesson];
        const int lineMs = lesson.lineMs[static_cast<std::size_t>(c.line)];
        const test::PcmAudio clip = Decode(clipPath);
        // The tolerance of 30 ms is smaller than the 50 ms lead, so a clip that lost its lead
        // would fail.
        EXPECT_NEAR(clip.LengthMs(), lineMs + c.extraMs, 30) << clipPath;
        // The 350 ms are 50 of lead and 300 of tail. With 300 left the lead is missing and the
        // line starts at 0 in the clip; with 50 left it is the tail that is missing.
        const double lead = c.extraMs == 300 ? 0 : kClipLeadMs;
        // Start of a 100 ms window centred on the body, the part after the head. For a line of
        // 1100 ms with a head of 150 and a lead of 50: 50 + 150 + 475 - 50 = 625, the body running
        // from 200 to 1150.
        const double bodyMs = lead + lesson.headMs + (lineMs - lesson.headMs) / 2.0 - 50;
        std::vector<double> candidates = lesson.frequencies;
        EXPECT_EQ(test::DominantTone(clip, bodyMs, 100, candidates), 2 * c.line + 1) << clipPath;
        EXPECT_EQ(test::DominantTone(clip, lead + 20, 40, candidates), 2 * c.line) << clipPath;
    }

    test::TempDir dir_;
    test::ToneLesson lessons_[2] = {test::ToneLesson({1200, 1000, 1300, 900}, 150),
                                    test::ToneLesson({1000, 1100, 1000}, 150)};
    std::string paths_[2];
    std::vector<ReviewEntry> entries_;
};

TEST_F(AnkiPackageTest, PackageHoldsTheNotesTheDeckTheMediaAndTheClips) {
    const std::string package = dir_.File("cards.apkg");
    std::string error;
    ASSERT_TRUE(WriteAnkiPackage(entries_, package, kToday, &error)) << error;
    std::map<std::string, std::string> files = Unzip(package);
    // One clip per card plus the collection and the media map: 7 files for 5 cards.
    ASSERT_EQ(files.size(), kCards.size() + 2);
    ASSERT_TRUE(files.contains("collection.anki2"));
    ASSERT_TRUE(files.contains("media"));

    // The media map: "0", "1", ... each naming a clip of the archive.
    const QJsonObject media =
        QJsonDocument::fromJson(QByteArray::fromStdString(files["media"])).object();
    ASSERT_EQ(media.size(), static_cast<qsizetype>(kCards.size()));
    std::map<std::string, std::string> clipByName;
    for (auto it = media.begin(); it != media.end(); ++it) {
        ASSERT_TRUE(files.contains(it.key().toStdString())) << it.key().toStdString();
        const std::string name = it.value().toString().toStdString();
        EXPECT_TRUE(name.ends_with(".mp3")) << name;
        // Keyed by the name that a note's sound tag uses, so the loop over the notes can go from
        // tag to bytes.
        clipByName[name] = files[it.key().toStdString()];
    }

    // Query opens a database by path, so the collection goes to disk first.
    const std::string collection = dir_.File("collection.anki2");
    ASSERT_TRUE(WriteFileAtomic(collection, files["collection.anki2"]));
    const auto col = Query(collection, "SELECT ver, decks, models FROM col");
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0][0], "11");
    const QJsonObject decks =
        QJsonDocument::fromJson(QByteArray::fromStdString(col[0][1])).object();
    // Decks are keyed by id, so the one wanted is found by its name and its id kept for comparison
    // with the cards.
    std::string deckId;
    for (auto it = decks.begin(); it != decks.end(); ++it) {
        if (it.value().toObject()["name"].toString() == "Vorlan 2027年1月3日") {
            deckId = it.key().toStdString();
        }
    }
    ASSERT_FALSE(deckId.empty()) << col[0][1];
    const QJsonObject models =
        QJsonDocument::fromJson(QByteArray::fromStdString(col[0][2])).object();
    ASSERT_EQ(models.size(), 1);
    const QJsonObject model = models.begin().value().toObject();
    EXPECT_EQ(model["flds"].toArray()[0].toObject()["name"].toString(), "Front");
    EXPECT_EQ(model["flds"].toArray()[1].toObject()["name"].toString(), "Back");

    // One note and one card per entry, newest first, in the deck.
    const auto notes =
        Query(collection,
              "SELECT n.flds, n.sfld, n.mid, c.did, c.due, n.csum FROM notes n JOIN cards c "
              "ON c.nid = n.id ORDER BY c.due");
    // The join gives one row per card, so a note with two cards or with none changes this count as
    // well.
    ASSERT_EQ(notes.size(), kCards.size());
    // Both tables must be empty: the cards bring no review history and no record of deletions.
    EXPECT_EQ(Query(collection, "SELECT COUNT(*) FROM revlog")[0][0], "0");
    EXPECT_EQ(Query(collection, "SELECT COUNT(*) FROM graves")[0][0], "0");
    std::vector<std::string> guids;
    for (const auto& row : Query(collection, "SELECT DISTINCT guid FROM notes")) {
        guids.push_back(row[0]);
    }
    EXPECT_EQ(guids.size(), kCards.size());
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        SCOPED_TRACE(kCards[i].text);
        const std::string& fields = notes[i][0];
        // Anki keeps a note's fields in one string, parted by the character 0x1f.
        const std::size_t separator = fields.find('\x1f');
        ASSERT_NE(separator, std::string::npos);
        const std::string front = fields.substr(0, separator);
        EXPECT_EQ(fields.substr(separator + 1), kCards[i].back);
        ASSERT_TRUE(front.starts_with(kCards[i].front + "[sound:")) << front;
        ASSERT_TRUE(front.ends_with("]")) << front;
        // 7 is the length of "[sound:" and 8 adds the closing "]". For "Pardon?[sound:x.mp3]", 20
        // characters, this takes 20 - 7 - 8 = 5 from position 14: "x.mp3". The two checks above
        // keep the length from wrapping below zero.
        const std::string sound =
            front.substr(kCards[i].front.size() + 7, front.size() - kCards[i].front.size() - 8);
        // Sorted and checked for duplicates as Anki does: by the front
        // without its markup, whose checksum is the first 4 bytes of its SHA-1.
        EXPECT_EQ(notes[i][1], kCards[i].csvFront + "[sound:" + sound + "]");
        // Eight hex digits are four bytes; they are turned into decimal because Query returns the
        // number as decimal text.
        EXPECT_EQ(notes[i][5], std::to_string(std::stoull(
                                   QCryptographicHash::hash(QByteArray::fromStdString(notes[i][1]),
                                                            QCryptographicHash::Sha1)
                                       .toHex()
                                       .left(8)
                                       .toStdString(),
                                   nullptr, 16)));
        EXPECT_EQ(notes[i][2], model["id"].toVariant().toString().toStdString());
        EXPECT_EQ(notes[i][3], deckId);
        // Due positions count from 1 in the order of the entries.
        EXPECT_EQ(notes[i][4], std::to_string(i + 1));
        ASSERT_TRUE(clipByName.contains(sound)) << sound;
        const std::string clipPath = dir_.File("clip" + std::to_string(i) + ".mp3");
        ASSERT_TRUE(WriteFileAtomic(clipPath, clipByName[sound]));
        ExpectClipOfLine(clipPath, kCards[i]);
    }
}

TEST_F(AnkiPackageTest, CsvNamesEachClipBesideIt) {
    const std::string csv = dir_.File("out/cards.csv");
    std::filesystem::create_directories(dir_.File("out"));
    std::string error;
    ASSERT_TRUE(WriteCardsCsv(entries_, csv, &error)) << error;
    const std::string text = ReadFileBytes(csv).value_or("");
    EXPECT_TRUE(IsValidUtf8(text));
    std::vector<std::string> rows;
    // Every row, the last one too, must end with CR LF; a remainder without it stops the test.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        rows.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(rows.size(), kCards.size() + 1);
    EXPECT_EQ(rows[0], "front,back,lesson,sound");
    // Wraps a field in quotes and doubles those inside, so a "very" in the text becomes ""very"".
    const auto quoted = [](std::string s) {
        std::string out = "\"";
        for (const char c : s) {
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        return out + "\"";
    };
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        SCOPED_TRACE(kCards[i].text);
        const std::string lesson = kCards[i].lesson == 0 ? "第1课 & more" : "lesson two";
        // Ends with the quote that opens the sound column. The lesson stands here without its
        // extension and with a bare "&".
        const std::string prefix = quoted(kCards[i].csvFront) + "," + quoted(kCards[i].csvBack) +
                                   "," + quoted(lesson) + ",\"";
        ASSERT_TRUE(rows[i + 1].starts_with(prefix)) << rows[i + 1];
        // What follows the prefix, less the closing quote.
        const std::string sound =
            rows[i + 1].substr(prefix.size(), rows[i + 1].size() - prefix.size() - 1);
        // The clips lie in a folder beside the CSV file, named after it: cards.csv has
        // cards_media.
        const std::string clipPath = dir_.File("out/cards_media/" + sound);
        ASSERT_TRUE(FileExists(clipPath)) << clipPath;
        ExpectClipOfLine(clipPath, kCards[i]);
    }
}

TEST_F(AnkiPackageTest, AnUndecodableLessonWritesNothing) {
    // The bad entry comes after five good ones, so an export that wrote its output as it went
    // would leave a file behind.
    entries_.push_back(ReviewEntry{dir_.File("missing.mp3"), 0, 1000, "gone", kToday, 0});
    for (const bool csv : {false, true}) {
        const std::string out = dir_.File(csv ? "cards.csv" : "cards.apkg");
        std::string error;
        EXPECT_FALSE(csv ? WriteCardsCsv(entries_, out, &error)
                         : WriteAnkiPackage(entries_, out, kToday, &error));
        // The message has to name the lesson that could not be decoded.
        EXPECT_NE(error.find("missing.mp3"), std::string::npos) << error;
        EXPECT_FALSE(PathExists(out));
    }
}

}  // namespace
}  // namespace vorlan
