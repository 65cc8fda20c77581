// The sentences' voices, spoken by flite and finished for the program's player.
//
// A voice is made again only when its wav is missing or what it says (its spoken form, or
// else its English sentence) changed since it was made; the texts the voices were made from
// are kept in onsei/.stamps.
#pragma once

#include "tools/course.h"

#include <QString>
#include <map>
#include <vector>

namespace lumina::data {

struct VoiceJob {
    int number = 0;
    QString text;
};

struct VoicePlan {
    QString folder;                // the onsei folder
    std::map<int, QString> stamps; // sentence number -> the text its wav was made from
    std::vector<VoiceJob> jobs;    // the voices to make
    int upToDate = 0;
};

// Which voices of the course need making in `folder`.
VoicePlan planVoices(const std::vector<Chapter>& course, const QString& folder);

// Makes the planned voices, two flite runs at a time, and records their texts. Throws
// std::runtime_error when flite is missing or a voice could not be made; the voices made
// before that stay recorded.
void makeVoices(VoicePlan& plan);

// "007.wav" for sentence 7.
QString voiceFileName(int number);

} // namespace lumina::data
