// The sentences' voices, spoken by festival with the HTS voice of the US English speaker
// "slt", and finished for the program's player.
//
// A voice is made again only when its wav is missing or what it says changed since it was
// made: its spoken form (or else its English sentence), or the lexicon's entry for one of
// its words. What each voice was made from is kept in onsei/.stamps.
#pragma once

#include "tools/course.h"
#include "tools/lexicon.h"

#include <QString>
#include <map>
#include <vector>

namespace lumina::data {

struct VoiceJob {
    int number = 0;
    QString text;  // what the voice says
    QString stamp; // the text and the lexicon entries of its words
};

struct VoicePlan {
    QString folder;                // the onsei folder
    Lexicon lexicon;               // the words the engine must say otherwise
    std::map<int, QString> stamps; // sentence number -> the stamp its wav was made from
    std::vector<VoiceJob> jobs;    // the voices to make
    int upToDate = 0;
};

// Which voices of the course need making in `folder`.
VoicePlan planVoices(const std::vector<Chapter>& course, const Lexicon& lexicon,
                     const QString& folder);

// Makes the planned voices, with one festival run on each of two cores, and records their
// stamps. Throws std::runtime_error when festival or its voice is missing or a voice could
// not be made; the voices made before that stay recorded.
void makeVoices(VoicePlan& plan);

// "007.wav" for sentence 7.
QString voiceFileName(int number);

} // namespace lumina::data
