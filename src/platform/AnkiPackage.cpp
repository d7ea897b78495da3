/*
 * Turns review entries into flash cards with sound, either as one Anki package or as a CSV file
 * beside a folder of MP3s. Both ways begin alike: the texts of the cards are built first, then the
 * clips are cut from the lessons, and index i means the same line in the entries, the cards and
 * the clips. For a package, the cards go into an SQLite collection built in memory, which is
 * zipped with the clips and a media map and written to disk in one step. A failure travels up as
 * an empty optional or false, with its reason in the caller's error string.
 */
#include "platform/AnkiPackage.h"

#include <lame/lame.h>
#include <sqlite3.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"
#include "platform/SoundDecoder.h"

namespace vorlan {

namespace {

// Speech needs no more: a mono 22.05 kHz MP3 at 64 kbit/s keeps a sentence
// clear in about 25 KB. Below 64 kbit/s a frame is too small for LAME's Info
// tag, without which players would add the encoder's delay to the clip.
constexpr int kClipRate = 22050;
// At this rate one second of sound takes 64000 / 8 = 8000 bytes.
constexpr int kClipKbps = 64;

// The note type of every card, the same in every package, so that later
// imports add to the cards of earlier ones instead of making a new type.
constexpr qint64 kNoteTypeId = 1735689600042;
// Imported collections refer to the type by its id; the name is what the learner sees in Anki.
constexpr const char* kNoteTypeName = "Vorlan (Front/Back)";
// Anki keeps all fields of a note in one column, split by this byte, so the front and back are
// joined with it.
constexpr char kFieldSeparator = '\x1f';

// The texts have been through DisplayUtf8, so they are valid UTF-8 without carried bytes and can
// go into JSON, SQLite and CSV as they are. They are still plain text: HtmlText is applied only
// when a note is built.
struct Card {
    std::string original;     // the sentence, as the learner reads it
    std::string translation;  // after the "|"
    std::string lessonName;   // the lesson's file name without its extension
    std::string soundName;    // the clip's file name
};

// Gives 40 lowercase hex digits; the callers keep only the first few of them, for a note's guid
// and for its checksum.
std::string Sha1Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

// A file name that is safe in every file system and in Anki's "[sound:...]":
// the lesson's name with the characters those give a meaning to made "_".
std::string SafeName(std::string_view name) {
    std::string out;
    // Going byte by byte is enough, as the characters replaced are all ASCII and no byte of a
    // multi-byte UTF-8 sequence is. The cast matters where char is signed: without it the bytes
    // from 0x80 up would count as below 0x20 and each would become "_". For example, "a:b?"
    // becomes "a_b_".
    for (const char c : DisplayUtf8(name)) {
        const bool special = static_cast<unsigned char>(c) < 0x20 ||
                             std::string_view("/\\:*?\"<>|[]").find(c) != std::string_view::npos;
        out += special ? '_' : c;
    }
    return out;
}

std::string LessonName(std::string_view lessonPath) {
    std::string name = FileNameOf(lessonPath);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes, so "unit.1.mp3" gives "unit.1". A name whose only dot comes
    // first, such as ".mp3", is kept whole rather than made empty.
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return DisplayUtf8(name);
}

// Splits the entry at its first "|"; any later bar stays in the translation. Without a bar, find
// gives npos, so substr takes the whole text as the original and the translation is empty.
Card CardOf(const ReviewEntry& entry) {
    Card card;
    const std::string text = DisplayUtf8(WithoutTrailingBreaks(entry.text));
    const std::size_t bar = text.find('|');
    card.original = text.substr(0, bar);
    card.translation = bar == std::string::npos ? std::string() : text.substr(bar + 1);
    card.lessonName = LessonName(entry.lessonPath);
    // The times are the entry's own, without the lead and tail that MakeClips adds. Lesson "unit1"
    // from 1500 to 4200 ms gives "unit1_1500-4200.mp3".
    card.soundName = SafeName(card.lessonName) + "_" + std::to_string(entry.startMs) + "-" +
                     std::to_string(entry.endMs) + ".mp3";
    return card;
}

// Escapes the text in one pass, so the "&" of an entity just written is not escaped again. CR is
// dropped and LF becomes the break, so a CR LF pair gives one <br>, not two.
std::string HtmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                break;
            case '\n':
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Mono 16-bit samples as an MP3 whose first frame is LAME's Info tag, so that
// players leave out the encoder's delay and padding and the clip plays at its
// own length.
std::optional<std::string> EncodeMp3(std::span<const short> samples, std::string* error) {
    // The pointer closes the encoder on every way out, the early returns included.
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(),
                                                                               lame_close);
    if (!lame) {
        *error = "无法启动MP3编码器";
        return std::nullopt;
    }
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_in_samplerate(lame.get(), kClipRate);
    lame_set_out_samplerate(lame.get(), kClipRate);
    lame_set_brate(lame.get(), kClipKbps);
    // Makes LAME reserve the first frame for its tag; the frame's real content is copied in after
    // the flush below.
    lame_set_bWriteVbrTag(lame.get(), 1);
    // The settings above take effect here, so they must all be made before this call, and encoding
    // must come after it.
    if (lame_init_params(lame.get()) < 0) {
        *error = "MP3编码器不接受这些参数";
        return std::nullopt;
    }
    // Room for the worst case LAME can produce, plus two frames' worth for the flush. One second
    // is 22050 samples, which gives 27562 + 7200 + 2304 = 37066 bytes, far more than the roughly
    // 8000 really used.
    std::string out(samples.size() * 5 / 4 + 7200 + 2 * 1152, '\0');
    auto* buffer = reinterpret_cast<unsigned char*>(out.data());
    // The same samples are passed for left and right; with one input channel the encoder needs
    // just one of them.
    const int written =
        lame_encode_buffer(lame.get(), samples.data(), samples.data(),
                           static_cast<int>(samples.size()), buffer, static_cast<int>(out.size()));
    // The encoder holds back its last samples until it is flushed, and the clip would lose its end
    // without this. The flush appends after the bytes already written and is skipped when encoding
    // failed, as a negative count would put the pointer before the buffer.
    const int flushed = written < 0 ? -1
                                    : lame_encode_flush(lame.get(), buffer + written,
                                                        static_cast<int>(out.size()) - written);
    if (flushed < 0) {
        *error = "MP3编码失败";
        return std::nullopt;
    }
    // Cuts off the unused room. Shrinking a string does not move its storage, so `buffer` stays
    // valid for the copy below.
    out.resize(static_cast<std::size_t>(written + flushed));
    unsigned char tag[2880];
    // The tag can be asked for only now, after the flush, because it records totals such as the
    // number of frames and the padding.
    const std::size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    // Written over the reserved first frame, not inserted before it, so the length stays the same.
    // A size of 0 means there is no tag, and the MP3 is left as it is.
    if (tagSize > 0 && tagSize <= out.size()) {
        std::copy(tag, tag + tagSize, buffer);
    }
    return out;
}

// The clips of `entries`, in the same order: each lesson decoded once, each
// clip encoded as soon as its stretch has been decoded.
std::optional<std::vector<std::string>> MakeClips(const std::vector<ReviewEntry>& entries,
                                                  std::string* error) {
    // Sized at once, because clips are finished lesson by lesson and each is put at its own
    // entry's index.
    std::vector<std::string> clips(entries.size());
    // Groups the entries by file, so that ten lines from one lesson cost one decoding, not ten.
    std::map<std::string, std::vector<std::size_t>> byLesson;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        byLesson[entries[i].lessonPath].push_back(i);
    }
    // Milliseconds to a sample index at the clip rate: 1500 ms gives 33075. A clip that starts
    // right at the beginning of a lesson has a negative time once the lead is taken off, and it is
    // held at 0. The multiplication is done in 64 bits before the division, so long lessons
    // neither overflow nor lose precision.
    const auto sampleAt = [](std::int64_t ms) {
        return std::max<std::int64_t>(ms, 0) * kClipRate / 1000;
    };
    for (const auto& [lessonPath, indexes] : byLesson) {
        // One clip still to be collected. `from` and `to` are sample indexes in the whole lesson,
        // with `to` excluded, and `samples` grows as the decoded pieces arrive.
        struct Pending {
            std::size_t entry;
            std::int64_t from;
            std::int64_t to;
            std::vector<short> samples;
            bool done = false;
        };
        std::vector<Pending> pending;
        for (const std::size_t i : indexes) {
            pending.push_back({i,
                               sampleAt(entries[i].startMs - kClipLeadMs),
                               sampleAt(entries[i].endMs + kClipTailMs),
                               {}});
        }
        // The index in the lesson of the next piece's first sample. It must move on by the full
        // length of each piece, whether or not a clip uses it, or every later clip would be cut at
        // the wrong place.
        std::int64_t position = 0;
        std::string failure;
        // Encodes a collected clip and stores it at its entry's index. The clip is marked done
        // even when encoding fails, so neither a later piece nor the pass after decoding tries it
        // again.
        const auto finish = [&](Pending& clip) {
            std::optional<std::string> mp3 = EncodeMp3(clip.samples, &failure);
            clip.done = true;
            clip.samples = {};
            if (mp3) {
                clips[clip.entry] = std::move(*mp3);
            }
            return mp3.has_value();
        };
        bool encoded = true;
        const bool decoded = DecodeSound(
            lessonPath, kClipRate,
            [&](std::span<const std::int16_t> piece) {
                const std::int64_t end = position + static_cast<std::int64_t>(piece.size());
                for (Pending& clip : pending) {
                    // Passes over clips already encoded and those that do not overlap this piece.
                    // Clips may overlap each other, so one piece can feed several of them.
                    if (clip.done || clip.to <= position || clip.from >= end) {
                        continue;
                    }
                    // The overlap, counted from the start of the piece. With pieces of 10000
                    // samples and a clip from 25000 to 40000, the piece at 20000 gives its samples
                    // 5000 to 10000, the piece at 30000 gives all of its own, and the clip is then
                    // complete.
                    const std::int64_t from = std::max(clip.from, position) - position;
                    const std::int64_t to = std::min(clip.to, end) - position;
                    clip.samples.insert(clip.samples.end(), piece.begin() + from,
                                        piece.begin() + to);
                    if (clip.to <= end) {
                        // finish stands first so that it runs even after an earlier clip has
                        // failed; the other way round, && would skip it.
                        encoded = finish(clip) && encoded;
                    }
                }
                position = end;
            },
            &failure);
        // Done only after a full decoding; when it stopped with an error, the clips still open
        // would be cut short without notice.
        if (decoded) {
            // Clips that reach past the lesson's end end with it.
            for (Pending& clip : pending) {
                if (!clip.done) {
                    encoded = finish(clip) && encoded;
                }
            }
        }
        // One lesson that fails ends the whole export, so the callers get either a clip for every
        // entry or nothing.
        if (!decoded || !encoded) {
            // The caller may pass no error string. EncodeMp3 writes to its own without a check,
            // which is why it is given the local `failure`.
            if (error != nullptr) {
                *error = "无法截取“" + DisplayUtf8(lessonPath) + "”的声音：" + failure;
            }
            return std::nullopt;
        }
    }
    return clips;
}

// Month and day are not padded: 2025年3月7日.
std::string DateName(const LocalDateTime& day) {
    return std::to_string(day.year) + "年" + std::to_string(day.month) + "月" +
           std::to_string(day.day) + "日";
}

// The length is passed along, so the view need not end in a NUL.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Compact UTF-8 JSON, as the text columns of the collection and the package's media map hold it.
std::string Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The note type as Anki's collection format describes it, with two fields and one card template.
// Its id and name are constant, while the deck and the time of change are those of this export.
QJsonObject NoteType(qint64 deckId, qint64 nowSecs) {
    QJsonArray fields;
    // The size of the array before each append serves as the field's position, so Front gets 0 and
    // Back gets 1. CollectionBytes joins the fields in this same order.
    for (const char* name : {"Front", "Back"}) {
        fields.append(QJsonObject{{"name", name},
                                  {"ord", fields.size()},
                                  {"sticky", false},
                                  {"rtl", false},
                                  {"font", "Arial"},
                                  {"size", 20},
                                  {"media", QJsonArray()}});
    }
    // The answer side repeats the front above a rule, and the back follows below it.
    const QJsonObject card{
        {"name", "Card 1"},    {"ord", 0},
        {"qfmt", "{{Front}}"}, {"afmt", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}"},
        {"bqfmt", ""},         {"bafmt", ""},
        {"did", QJsonValue()}};
    // "req" tells Anki that card 0 exists when field 0, the front, is not empty. A "usn" of -1
    // marks the object as changed locally and not yet synchronised.
    return QJsonObject{{"id", kNoteTypeId},
                       {"name", kNoteTypeName},
                       {"type", 0},
                       {"mod", nowSecs},
                       {"usn", -1},
                       {"sortf", 0},
                       {"did", deckId},
                       {"tmpls", QJsonArray{card}},
                       {"flds", fields},
                       {"css",
                        ".card {\n font-family: arial;\n font-size: 20px;\n text-align: center;\n"
                        " color: black;\n background-color: white;\n}\n"},
                       {"latexPre",
                        "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n"
                        "\\usepackage[utf8]{inputenc}\n\\usepackage{amssymb,amsmath}\n"
                        "\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n\\begin{document}\n"},
                       {"latexPost", "\\end{document}"},
                       {"req", QJsonArray{QJsonArray{0, "any", QJsonArray{0}}}},
                       {"tags", QJsonArray()},
                       {"vers", QJsonArray()}};
}

// Used both for the default deck and for the deck of this export. Its "conf" of 1 points to the
// options group that DeckOptions gives.
QJsonObject Deck(qint64 id, const std::string& name, qint64 nowSecs) {
    const QJsonArray today{0, 0};
    return QJsonObject{{"id", id},           {"name", Q(name)},
                       {"mod", nowSecs},     {"usn", -1},
                       {"lrnToday", today},  {"revToday", today},
                       {"newToday", today},  {"timeToday", today},
                       {"collapsed", false}, {"browserCollapsed", false},
                       {"desc", ""},         {"dyn", 0},
                       {"conf", 1},          {"extendNew", 0},
                       {"extendRev", 0}};
}

// The id 1 must agree with "conf" in Deck and with the key "1" under which CollectionBytes stores
// this group.
QJsonObject DeckOptions() {
    return QJsonObject{{"id", 1},
                       {"name", "Default"},
                       {"mod", 0},
                       {"usn", 0},
                       {"maxTaken", 60},
                       {"autoplay", true},
                       {"timer", 0},
                       {"replayq", true},
                       {"dyn", false},
                       {"new", QJsonObject{{"bury", true},
                                           {"delays", QJsonArray{1, 10}},
                                           {"initialFactor", 2500},
                                           {"ints", QJsonArray{1, 4, 7}},
                                           {"order", 1},
                                           {"perDay", 20},
                                           {"separate", true}}},
                       {"lapse", QJsonObject{{"delays", QJsonArray{10}},
                                             {"leechAction", 0},
                                             {"leechFails", 8},
                                             {"minInt", 1},
                                             {"mult", 0}}},
                       {"rev", QJsonObject{{"bury", true},
                                           {"ease4", 1.3},
                                           {"fuzz", 0.05},
                                           {"ivlFct", 1},
                                           {"maxIvl", 36500},
                                           {"minSpace", 1},
                                           {"perDay", 100}}}};
}

// Anki's collection tables in schema version 11, the number CollectionBytes writes into col.ver.
// The INSERT statements there name no columns, so a change to the order or number of columns here
// needs the same change in them.
constexpr const char* kSchema = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
  time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn on notes (usn);
CREATE INDEX ix_cards_usn on cards (usn);
CREATE INDEX ix_revlog_usn on revlog (usn);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_cards_sched on cards (did, queue, due);
CREATE INDEX ix_revlog_cid on revlog (cid);
CREATE INDEX ix_notes_csum on notes (csum);
)";

// Runs `sql` with the values bound in order (integers and texts).
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLite counts parameters from 1, so the index is raised before it is used. Values go to the
    // question marks in the order of the calls.
    Statement& Bind(std::int64_t value) {
        sqlite3_bind_int64(statement_, ++index_, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away after the call.
    Statement& Bind(const std::string& text) {
        sqlite3_bind_text(statement_, ++index_, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True only when the statement ran to its end without giving a row, as an INSERT does. It is
    // then reset, its bindings are cleared and the index goes back to 0, so the same object can
    // take the values of the next row.
    bool Run() {
        const bool done = statement_ != nullptr && sqlite3_step(statement_) == SQLITE_DONE;
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        index_ = 0;
        return done;
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int index_ = 0;
};

// The collection of the cards, as the bytes of its SQLite file.
std::optional<std::string> CollectionBytes(const std::vector<Card>& cards,
                                           const std::vector<ReviewEntry>& entries,
                                           const std::string& deckName) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        // A failed open can still give a handle, and that has to be closed too.
        sqlite3_close(raw);
        return std::nullopt;
    }
    // Declared before the statements below, so it is destroyed after them: sqlite3_close refuses a
    // connection that still has statements open.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::nullopt;
    }
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    const std::int64_t nowSecs = nowMs / 1000;
    // The time in milliseconds serves as the id of the new deck and, further down, as the first
    // note id.
    const std::int64_t deckId = nowMs;
    // The cards take the positions 1 to n in the queue of new cards, so the next free one is n +
    // 1.
    const QJsonObject conf{{"nextPos", static_cast<qint64>(cards.size()) + 1},
                           {"estTimes", true},
                           {"activeDecks", QJsonArray{1}},
                           {"sortType", "noteFld"},
                           {"timeLim", 0},
                           {"sortBackwards", false},
                           {"addToCur", true},
                           {"curDeck", 1},
                           {"newBury", true},
                           {"newSpread", 0},
                           {"dueCounts", true},
                           {"curModel", QString::number(kNoteTypeId)},
                           {"collapseTime", 1200}};
    // The key is the type's id as text and must equal the "id" inside the object; the decks below
    // follow the same rule.
    const QJsonObject models{{QString::number(kNoteTypeId), NoteType(deckId, nowSecs)}};
    const QJsonObject decks{{"1", Deck(1, "Default", nowSecs)},
                            {QString::number(deckId), Deck(deckId, deckName, nowSecs)}};
    const QJsonObject dconf{{"1", DeckOptions()}};
    // The collection's single row. Its creation time is rounded down to the start of a UTC day:
    // 1700000000 becomes 1699920000.
    bool ok =
        Statement(db.get(), "INSERT INTO col VALUES (1, ?, ?, ?, 11, 0, 0, 0, ?, ?, ?, ?, '{}')")
            .Bind(nowSecs / 86400 * 86400)
            .Bind(nowMs)
            .Bind(nowMs)
            .Bind(Json(conf))
            .Bind(Json(models))
            .Bind(Json(decks))
            .Bind(Json(dconf))
            .Run();
    // Prepared once and run again for each card. The tag has a space on both sides, the way Anki
    // stores its tag lists.
    Statement note(db.get(),
                   "INSERT INTO notes VALUES (?, ?, ?, ?, -1, ' vorlan ', ?, ?, ?, 0, '')");
    // Type 0 and queue 0 make the card a new one, and for new cards `due` is the position in the
    // queue, not a date.
    Statement card(
        db.get(),
        "INSERT INTO cards VALUES (?, ?, ?, 0, ?, -1, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, '')");
    // Stops at the first row that fails, and no collection is then returned.
    for (std::size_t i = 0; ok && i < cards.size(); ++i) {
        const Card& c = cards[i];
        // SafeName has taken the square brackets out of the sound's name, so the tag cannot end
        // early.
        const std::string front = HtmlText(c.original) + "[sound:" + c.soundName + "]";
        std::string back = HtmlText(c.translation);
        // The break only parts a translation from the lesson's name; without a translation the
        // name stands alone.
        back += back.empty() ? "" : "<br>";
        back += "<small>" + HtmlText(c.lessonName) + "</small>";
        // The same line of the same lesson is the same note in every package.
        const std::string key =
            Sha1Hex("vorlan\n" + entries[i].lessonPath + "\n" + std::to_string(entries[i].startMs));
        // Counting up from the time keeps the ids distinct within the package. The note and its
        // card can share one, since they are in different tables.
        const std::int64_t id = nowMs + static_cast<std::int64_t>(i);
        // Anki sorts and finds duplicates by the front without its markup
        // (the sound tag is no markup): the sentence's text, its line breaks
        // gone with the <br> they became, and the tag.
        const std::string sortText =
            ReplaceAll(ReplaceAll(c.original, "\r", ""), "\n", "") + "[sound:" + c.soundName + "]";
        // The first 8 hex digits are 32 bits, so the value always fits the signed 64-bit column:
        // "0000000f" gives 15.
        const std::int64_t checksum =
            static_cast<std::int64_t>(std::stoull(Sha1Hex(sortText).substr(0, 8), nullptr, 16));
        // The values follow the question marks of the two INSERT statements. The card is added
        // only after its note has gone in.
        ok = note.Bind(id)
                 .Bind("vorlan-" + key.substr(0, 20))
                 .Bind(kNoteTypeId)
                 .Bind(nowSecs)
                 .Bind(front + kFieldSeparator + back)
                 .Bind(sortText)
                 .Bind(checksum)
                 .Run() &&
             card.Bind(id)
                 .Bind(id)
                 .Bind(deckId)
                 .Bind(nowSecs)
                 .Bind(static_cast<std::int64_t>(i) + 1)
                 .Run();
    }
    if (!ok) {
        return std::nullopt;
    }
    sqlite3_int64 size = 0;
    // With no flags set, SQLite allocates a copy of the database, which is ours to free once the
    // bytes are in the string.
    unsigned char* bytes = sqlite3_serialize(db.get(), "main", &size, 0);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return out;
}

// A zip archive of the files (name, bytes): MP3s stored as they are, the
// rest compressed.
std::optional<std::string> ZipBytes(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (target == nullptr) {
        return std::nullopt;
    }
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        zip_source_free(target);
        return std::nullopt;
    }
    // The archive takes over `target` and lets it go when it is closed or discarded. This extra
    // reference keeps the finished bytes readable afterwards, and each way out below has to
    // release it.
    zip_source_keep(target);
    bool ok = true;
    for (const auto& [name, bytes] : files) {
        // The final 0 means libzip neither copies nor frees the bytes. It reads them only in
        // zip_close, so `files` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // An added source belongs to the archive; one that could not be added is still ours to
        // free.
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        // The collection and the media map keep the default compression; what is left are the
        // numbered clips, and MP3 data hardly shrinks.
        if (name.ends_with(".anki2") || name == "media") {
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The archive is really written in zip_close. When that fails the archive remains open, so it
    // has to be discarded, as it does after a failed add.
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return std::nullopt;
    }
    std::string out;
    if (zip_source_open(target) == 0) {
        // The position at the end gives the size, and a negative result, which signals an error,
        // is held at 0.
        zip_source_seek(target, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(std::max<zip_int64_t>(zip_source_tell(target), 0)));
        zip_source_seek(target, 0, SEEK_SET);
        const zip_int64_t read = zip_source_read(target, out.data(), out.size());
        zip_source_close(target);
        // A short read or an error counts as failure, so a truncated archive is never returned.
        ok = read == static_cast<zip_int64_t>(out.size());
    } else {
        ok = false;
    }
    zip_source_free(target);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

// Sets the reason if the caller wants one and returns false, so that a failing step can be left in
// a single return statement.
bool Fail(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return false;
}

// Keeps the order of the entries and drops none, since the cards are matched to entries and clips
// by index.
std::vector<Card> CardsOf(const std::vector<ReviewEntry>& entries) {
    std::vector<Card> cards;
    cards.reserve(entries.size());
    for (const ReviewEntry& entry : entries) {
        cards.push_back(CardOf(entry));
    }
    return cards;
}

// Every field is quoted, so commas and line breaks can stay in the text; a quote inside is
// doubled: say "hi" becomes "say ""hi""".
std::string CsvField(std::string_view text) {
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

}  // namespace

// Packages made on the same day carry the same deck name, for example "Vorlan 2025年3月7日".
std::string CardDeckName(const LocalDateTime& today) {
    return "Vorlan " + DateName(today);
}

// The whole package is built in memory before the path is touched, so a failure in the clips, the
// collection or the zip leaves any file already there as it was.
bool WriteAnkiPackage(const std::vector<ReviewEntry>& entries, const std::string& path,
                      const LocalDateTime& today, std::string* error) {
    const std::vector<Card> cards = CardsOf(entries);
    std::optional<std::vector<std::string>> clips = MakeClips(entries, error);
    if (!clips) {
        return false;
    }
    const std::optional<std::string> collection =
        CollectionBytes(cards, entries, CardDeckName(today));
    if (!collection) {
        return Fail(error, "无法生成Anki卡片集");
    }
    // The media map names each numbered file; a clip that two entries share
    // goes in once.
    std::vector<std::pair<std::string, std::string>> files{{"collection.anki2", *collection}};
    QJsonObject media;
    std::map<std::string, bool> added;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // Looking up a new name adds it as false, so only its first entry goes on. Sounds A, A, B
        // are packed as 0 for A and 1 for B.
        if (added[cards[i].soundName]) {
            continue;
        }
        added[cards[i].soundName] = true;
        // The size before the insertion is the next free number, so the names run from "0" without
        // gaps.
        const std::string number = std::to_string(media.size());
        media.insert(Q(number), Q(cards[i].soundName));
        files.emplace_back(number, std::move((*clips)[i]));
    }
    // Added after the loop, once the map holds every clip.
    files.emplace_back("media", Json(media));
    const std::optional<std::string> zip = ZipBytes(files);
    if (!zip) {
        return Fail(error, "无法生成压缩包");
    }
    return WriteFileAtomic(path, *zip, error);
}

// Writes the clips first and the CSV last, so the table never names a clip that has not been
// written. If a clip fails midway, the earlier ones stay in the folder but no new CSV appears.
bool WriteCardsCsv(const std::vector<ReviewEntry>& entries, const std::string& path,
                   std::string* error) {
    const std::vector<Card> cards = CardsOf(entries);
    std::optional<std::vector<std::string>> clips = MakeClips(entries, error);
    if (!clips) {
        return false;
    }
    std::string folder = path;
    // The folder stands beside the CSV: "cards.csv" gives "cards_media", and a path without that
    // ending just gets the suffix.
    if (EndsWithIgnoringCase(folder, ".csv")) {
        folder.resize(folder.size() - 4);
    }
    folder += "_media";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Asks whether the folder is there now instead of looking at the result above, because
    // create_directories also returns false when the folder already existed.
    if (!std::filesystem::is_directory(folder, ec)) {
        return Fail(error, "无法创建文件夹“" + DisplayUtf8(folder) + "”");
    }
    std::string csv = "front,back,lesson,sound\r\n";
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Card& c = cards[i];
        if (!WriteFileAtomic(folder + "/" + c.soundName, (*clips)[i], error)) {
            return false;
        }
        // The columns come in the order of the header row, and the sound column holds the bare
        // file name without its folder.
        csv += CsvField(c.original) + "," + CsvField(c.translation) + "," + CsvField(c.lessonName) +
               "," + CsvField(c.soundName) + "\r\n";
    }
    return WriteFileAtomic(path, csv, error);
}

}  // namespace vorlan
