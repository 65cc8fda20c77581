// The sentences' voices, kept with the course as recordings are: course/voices/ holds NNN.flac
// for sentence NNN, finished for the program's player, and voices.txt, the record of what
// each one says and how it was made. Its first line names the speech engine, the voice and
// the settings; every other line is a sentence number, a tab and the text the voice says
// (its spoken form, or else its English sentence):
//
//     RHVoice 1.8.0+dfsg-3 voice bdl, rate -0.2, 16000 Hz, lead-in 80 ms, RMS -16 dBFS, ...
//     001	This is my bag.
//
// The author's tool makes the voices whose sentence changed (lumina_makevoices, run by
// scripts/make-voices with the engine it fetched); the builder only decodes them, so
// building the course needs no speech engine.
#pragma once

#include "tools/course.h"
#include "tools/wav.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace lumina::data {

// The folder of the stored voices in the course folder, and the record's name in it.
inline constexpr QLatin1String kVoicesFolderName("voices");
inline constexpr QLatin1String kVoiceRecordName("voices.txt");

struct VoiceRecord {
    QString recipe;                // the engine, voice and settings that made the voices
    std::map<int, QString> spoken; // sentence number -> the text its voice says
};

// The record of `voicesFolder`; empty when there is none. Throws std::runtime_error naming
// the line that is not a three-digit number, a tab and a text.
VoiceRecord readVoiceRecord(const QString& voicesFolder);
void writeVoiceRecord(const QString& voicesFolder, const VoiceRecord& record);

// "007.wav" for sentence 7: the voice the program plays.
QString voiceFileName(int number);
// "007.flac" for sentence 7: the voice as the course stores it.
QString storedVoiceName(int number);

// The sentences of `course`, in course order, whose stored voice in `voicesFolder` is
// missing or, by `record`, says something else than the sentence's voice must say now.
std::vector<int> staleVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                             const VoiceRecord& record);

// How the author's tool has the speech engine say sentences: `program` with `arguments`
// and then a folder, reading lines "NNN<tab>text" and writing NNN.wav into that folder as
// mono 16-bit PCM at kVoiceSampleRate. `recipe` names the engine, voice and settings.
struct Speaker {
    QString program;
    QStringList arguments;
    QString recipe;
};

// The stored voices that `speaker` must make: the stale ones, or every one when the record
// was made another way.
std::vector<int> voicesToMake(const std::vector<Chapter>& course, const QString& voicesFolder,
                              const QString& recipe);

// Makes the voices of sentences `numbers` with the speaker, two runs at a time, finishes
// them, stores them compressed losslessly with flac and records what they say. Throws
// std::runtime_error when the speaker or flac fails; the voices stored before that stay
// recorded.
void makeVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                const std::vector<int>& numbers, const Speaker& speaker);

struct DecodedVoices {
    int decoded = 0;
    int upToDate = 0;
};

// Decodes the stored voices of `voicesFolder` into `onsei` as the program's WAV files, only
// those that changed since the last run (onsei/.stamps keeps a hash of each stored voice).
// Throws std::runtime_error when a sentence of `course` has no stored voice, or flac is
// missing or fails.
DecodedVoices decodeVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                           const QString& onsei);

} // namespace lumina::data
