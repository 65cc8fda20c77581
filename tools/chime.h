// The chime the program plays for a right answer.
#pragma once

#include "tools/wav.h"

namespace lumina::data {

constexpr int kChimeSampleRate = 22050;

// A rising two-note figure of bell-like tones, about three quarters of a second long.
Sound chime();

} // namespace lumina::data
