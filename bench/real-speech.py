#!/usr/bin/env python3
"""Lays out real recorded speech for bench_pause_lines --lessons DIR.

The recordings and their timings come from the test data of six speech
toolkits, given as git directories (a mirror of each has one):

    bench/real-speech.py PYANNOTE.git AENEAS.git WHISPER_TIMESTAMPED.git TTS.git \
        FAVE.git MFA.git OUT

- pyannote-audio (speaker diarization): a telephone conversation of two
  speakers, 30 s, with each sentence's time (STM).
- aeneas (forced alignment): a reading of Shakespeare's first sonnet, 53 s,
  with the time of each verse (an SRT sync map).
- whisper-timestamped (word times of speech recognition), each with every
  word's time (JSON); a sentence starts at the first word after one that ends
  in ".", "?" or "!":
  - a talk read by one speaker (in French), 3 minutes;
  - a French news programme on the radio, 1.5 minutes, that opens with 30 s
    of advertising over music;
  - the radio of a space flight (in English), 80 s, two speakers on a noisy
    line;
  - a scene of a film (in English), 20 s, two speakers in short replies;
  - a reading in German, 16 s.
- Coqui TTS (speech synthesis): the eight clips of a book read aloud whose
  text its tests keep (LJ Speech, a clean studio reading), 45 s, each a piece
  of the reading cut at a pause, often inside a sentence; they are joined in order
  with 300 ms of digital silence between two clips, and a line starts at the
  start of a clip after one whose text ends a sentence. So every joint looks
  alike, and only the voice tells a sentence's end from a comma's.
- new-fave (vowel extraction from aligned speech): an interview, 27 s, an
  interviewer and an old man answering, each speaker's words forced-aligned
  (a TextGrid with a word tier per speaker).
- Montreal Forced Aligner: three recordings of one speaker talking freely,
  25 s each (once in good health, twice with a cold, other words), with
  forced-aligned words (a TextGrid word tier).
  In these aligned sets, whose speech has no punctuation, a line starts at
  the first word and at every word after half a second or more in which the
  speaker says nothing; noises marked as such (a cough, "<vocnoise>") are no
  words. The times are the aligner's own, from the sound itself rather than
  from a recogniser's guess at each word.

OUT gets six folders of NAME.mp3 (44.1 kHz mono, 128 kbit/s) with NAME.lrc
beside it: each recording but three is cut in two in the pause nearest its
middle, the first halves go to dialogue-tune and narration-tune, the second
halves to dialogue-check and narration-check, so that no figure of a check
folder comes from the sound the finder was tuned on; the film, the German
reading and the third recording of the aligner go whole to dialogue-heldout
and narration-heldout, which were only measured, never looked at while
tuning. A line starts where a sentence (a
verse) starts while no one else is still speaking: a start inside another
speaker's sentence cannot be a pause, and no subtitle file has lines that
overlap. Nothing of this goes into our repository.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

TELEPHONE = "src/pyannote/audio/sample/sample"
SONNET_AUDIO = "aeneas/tests/res/audioformats/mono.16000.wav"
SONNET_TIMES = "aeneas/tests/res/syncmaps/sonnet001.srt"
# Recordings of whisper-timestamped's tests, each with the words its tests
# expect of it.
RADIO = ("tests/data/radio_short.mp3", "tests/expected/medium_fr/radio_short.mp3.words.json")
FLIGHT = ("tests/data/apollo11.mp3", "tests/expected/corner_cases/large_apollo11.mp3.words.json")
FILM = ("tests/data/gloria.mp3", "tests/expected/medium_auto/gloria.mp3.words.json")
READING = ("tests/data/gaenswein15.mp3", "tests/expected/medium_auto/gaenswein15.mp3.words.json")
CUE = re.compile(r"(\d+):(\d+):(\d+),(\d+)\s*-->")
SENTENCE_END = (".", "?", "!")
READ_BOOK = "tests/data/ljspeech"
JOINT_S = 0.3
INTERVIEW = "tests/test_data/corpus/KY25A_1"
TALKS = ("acoustic_corpus", "cold_corpus")
HELDOUT_TALK = "cold_corpus3"
# The least silence of a speaker of aligned words after which a line starts.
ALIGNED_PAUSE_S = 0.5
TEXTGRID_TOKEN = re.compile(r'"((?:[^"]|"")*)"|(-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)')


def git(gitDir, *args):
    return subprocess.run(["git", "--git-dir", gitDir, *args], check=True,
                          capture_output=True).stdout


def lines_of(spans):
    """The (start, end of the speech before it) of each line: of every (start,
    end) span that begins while no earlier span still lasts, in order."""
    lines = []
    lastEnd = 0.0
    for start, end in sorted(spans):
        if start >= lastEnd:
            lines.append((start, lastEnd))
        lastEnd = max(lastEnd, end)
    return lines


def write_lesson(path, soundBytes, soundType, starts, fromS, toS):
    """PATH.mp3 of the sound (of sox's `soundType`, such as "wav" or "mp3")
    from `fromS` to `toS` (its end when None), and PATH.lrc with one row per
    start in that part, counted from `fromS`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source")
        mono = os.path.join(tmp, "mono.wav")
        with open(source, "wb") as f:
            f.write(soundBytes)
        trim = ["trim", str(fromS)] + (["=" + str(toS)] if toS is not None else [])
        subprocess.run(["sox", "-t", soundType, source, "-r", "44100", "-c", "1", "-b", "16",
                        mono, *trim], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", mono, path + ".mp3"], check=True)
    rows = []
    for s in starts:
        if s >= fromS and (toS is None or s < toS):
            cs = int(round((s - fromS) * 100))
            rows.append("[%02d:%02d.%02d]%d" % (cs // 6000, cs // 100 % 60, cs % 100,
                                                len(rows) + 1))
    with open(path + ".lrc", "w", newline="") as f:
        f.write("\r\n".join(rows) + "\r\n")


def write_halves(out, kind, name, soundBytes, soundType, spans):
    """The recording's two halves as KIND-tune/NAME and KIND-check/NAME, cut in
    the middle of the pause before the line that starts nearest the middle of
    the speech, and at least 100 ms before that line."""
    lines = lines_of(spans)
    middleS = max(end for _, end in spans) / 2
    start, endBefore = min(lines[1:], key=lambda line: abs(line[0] - middleS))
    cut = min((start + endBefore) / 2, start - 0.1)
    starts = [s for s, _ in lines]
    write_lesson(os.path.join(out, kind + "-tune", name), soundBytes, soundType, starts, 0.0,
                 cut)
    write_lesson(os.path.join(out, kind + "-check", name), soundBytes, soundType, starts, cut,
                 None)


def telephone(gitDir, out):
    spans = []
    for row in git(gitDir, "show", "HEAD:%s.stm" % TELEPHONE).decode().splitlines():
        fields = row.split()
        if len(fields) > 4:
            spans.append((float(fields[3]), float(fields[4])))
    write_halves(out, "dialogue", "telephone", git(gitDir, "show", "HEAD:%s.wav" % TELEPHONE),
                 "wav", spans)


def sonnet(gitDir, out):
    times = []
    for row in git(gitDir, "show", "HEAD:" + SONNET_TIMES).decode().splitlines():
        cue = CUE.match(row)
        if cue:
            h, m, s, ms = map(int, cue.groups())
            times.append((h * 60 + m) * 60 + s + ms / 1000)
    # Each verse lasts until the next begins.
    spans = list(zip(times, times[1:] + [times[-1]]))
    write_halves(out, "narration", "sonnet001", git(gitDir, "show", "HEAD:" + SONNET_AUDIO),
                 "wav", spans)


def sentences_of(gitDir, wordsPath):
    """The (start, end) of each sentence of whisper-timestamped's words."""
    words = [w for segment in json.loads(git(gitDir, "show", "HEAD:" + wordsPath))["segments"]
             for w in segment["words"]]
    spans = []
    for i, w in enumerate(words):
        if i == 0 or words[i - 1]["text"].strip().endswith(SENTENCE_END):
            spans.append((w["start"], w["end"]))
        else:
            spans[-1] = (spans[-1][0], w["end"])
    return spans


def speech_toolkit(gitDir, out):
    talk = "tests/data/smartphone.mp3"
    write_halves(out, "narration", "talk", git(gitDir, "show", "HEAD:" + talk), "mp3",
                 sentences_of(gitDir, talk + ".words.json"))
    for kind, name, (sound, words) in (("narration", "radio", RADIO),
                                       ("dialogue", "flight", FLIGHT)):
        write_halves(out, kind, name, git(gitDir, "show", "HEAD:" + sound), "mp3",
                     sentences_of(gitDir, words))
    for kind, name, (sound, words) in (("dialogue", "film", FILM),
                                       ("narration", "reading", READING)):
        starts = [s for s, _ in lines_of(sentences_of(gitDir, words))]
        write_lesson(os.path.join(out, kind + "-heldout", name),
                     git(gitDir, "show", "HEAD:" + sound), "mp3", starts, 0.0, None)


def read_book(gitDir, out):
    texts = {}
    for row in git(gitDir, "show", "HEAD:%s/metadata.csv" % READ_BOOK).decode().splitlines():
        fields = row.split("|")
        texts[fields[0]] = fields[1].strip()
    names = sorted(texts)
    with tempfile.TemporaryDirectory() as tmp:
        pieces = []
        spans = []
        atS = 0.0
        for i, name in enumerate(names):
            clip = os.path.join(tmp, name + ".wav")
            with open(clip, "wb") as f:
                f.write(git(gitDir, "show", "HEAD:%s/wavs/%s.wav" % (READ_BOOK, name)))
            lengthS = float(subprocess.run(["soxi", "-D", clip], check=True,
                                           capture_output=True, text=True).stdout)
            if i == 0 or texts[names[i - 1]].endswith(SENTENCE_END):
                spans.append((atS, atS + lengthS))
            else:
                spans[-1] = (spans[-1][0], atS + lengthS)
            pieces.append(clip)
            atS += lengthS + JOINT_S
        joint = os.path.join(tmp, "joint.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", joint, "trim", "0",
                        str(JOINT_S)], check=True)
        joined = os.path.join(tmp, "joined.wav")
        subprocess.run(["sox", *[p for clip in pieces for p in (clip, joint)][:-1], joined],
                       check=True)
        with open(joined, "rb") as f:
            write_halves(out, "narration", "book", f.read(), "wav", spans)


def word_tiers(textGrid):
    """The (start, end) of every word of each interval tier of a Praat
    TextGrid (long or short text form) whose name does not name phones; an
    empty interval, a silence ("sp", "sil") or a marked noise ("<...>",
    "{...}") is no word."""
    tokens = [text.replace('""', '"') if number == "" else float(number)
              for text, number in TEXTGRID_TOKEN.findall(re.sub(r"\[\d*\]", "", textGrid))]
    # "ooTextFile", "TextGrid", xmin, xmax, the number of tiers, then the tiers.
    at = 5
    tiers = []
    for _ in range(int(tokens[4])):
        kind, name, count = tokens[at], tokens[at + 1], int(tokens[at + 4])
        at += 5
        width = 3 if kind == "IntervalTier" else 2
        items = [tokens[at + i * width:at + (i + 1) * width] for i in range(count)]
        at += count * width
        if kind == "IntervalTier" and "phone" not in name.lower():
            tiers.append([(start, end) for start, end, text in items
                          if text.strip() and text.strip().lower() not in ("sp", "sil")
                          and not text.strip().startswith(("<", "{"))])
    return tiers


def aligned_spans(textGrid):
    """The (start, end) of each run of a speaker's words without a silence of
    ALIGNED_PAUSE_S or more, over all speakers."""
    spans = []
    for words in word_tiers(textGrid):
        for start, end in sorted(words):
            if spans and start - spans[-1][1] < ALIGNED_PAUSE_S and spans[-1][2] is words:
                spans[-1] = (spans[-1][0], end, words)
            else:
                spans.append((start, end, words))
    return [(start, end) for start, end, _ in spans]


def aligned(fave, mfa, out):
    write_halves(out, "dialogue", "interview", git(fave, "show", "HEAD:%s.wav" % INTERVIEW),
                 "wav", aligned_spans(git(fave, "show", "HEAD:%s.TextGrid" % INTERVIEW).decode()))
    for name in TALKS + (HELDOUT_TALK,):
        sound = git(mfa, "show", "HEAD:tests/data/wav/%s.wav" % name)
        spans = aligned_spans(git(mfa, "show", "HEAD:tests/data/textgrid/%s.TextGrid" % name)
                              .decode())
        if name == HELDOUT_TALK:
            write_lesson(os.path.join(out, "narration-heldout", name), sound, "wav",
                         [s for s, _ in lines_of(spans)], 0.0, None)
        else:
            write_halves(out, "narration", name, sound, "wav", spans)


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    pyannote, aeneas, whisperTimestamped, tts, fave, mfa, out = sys.argv[1:]
    telephone(pyannote, out)
    sonnet(aeneas, out)
    speech_toolkit(whisperTimestamped, out)
    read_book(tts, out)
    aligned(fave, mfa, out)


if __name__ == "__main__":
    main()
