// Flash cards of the review list's lines, with each line's own sound.
//
// A card's front is the sentence (the line's text before its first "|")
// with its sound, its back the translation (the text after it) and the
// lesson's name. The sound is the line cut from its lesson, from 50 ms before
// its start to 300 ms after its end (within the lesson), as a small mono
// MP3. Each lesson is decoded once, however many of its lines are asked for.
// The clips of a line are named after its lesson and times, so a line
// exported twice gives the same file and the same card again.
//
// Two forms: an Anki package (.apkg: a zip archive holding the collection in
// Anki's schema 11, which every Anki version imports, the media map and
// the clips), and a CSV file (UTF-8) with the clips in a folder beside it,
// for other flash-card programs.
#pragma once

#include <string>
#include <vector>

#include "core/stage/PlayerServices.h"
#include "core/study/ReviewList.h"

namespace vorlan {

// How far a card's sound reaches before the line's start and after its end.
inline constexpr int kClipLeadMs = 50;
inline constexpr int kClipTailMs = 300;

// The deck the package's cards go into, named after the day of the export:
// "Vorlan 2027年1月3日".
std::string CardDeckName(const LocalDateTime& today);

// Writes the cards of `entries` (newest first, as the review list holds them)
// as one Anki package at `path`, replacing a file there; the deck is named
// after `today`. False, with the reason in Chinese in `error` (when given),
// when a lesson cannot be decoded, a clip cannot be encoded or the file
// cannot be written; nothing is written then.
bool WriteAnkiPackage(const std::vector<ReviewEntry>& entries, const std::string& path,
                      const LocalDateTime& today, std::string* error = nullptr);

// Writes the cards as a CSV file at `path` (UTF-8, CR LF rows, a header row:
// front, back, lesson, sound file) and their clips into the folder named as
// the file without its ".csv" and "_media" after it ("cards.csv" gets
// "cards_media"), made when missing. False, with the reason, as above.
bool WriteCardsCsv(const std::vector<ReviewEntry>& entries, const std::string& path,
                   std::string* error = nullptr);

}  // namespace vorlan
