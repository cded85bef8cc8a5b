#pragma once

// The suite's two speech products, fixed when the kit is built. They share
// one on-device speech model, and the tray label and the onboarding view
// name them. The call product records and transcribes calls (its symbol is
// a waveform); the dictation product turns speech into text (a microphone).
namespace TarvikSpeechProducts {

inline constexpr char kCallProduct[] = "Murmur";
inline constexpr char kDictationProduct[] = "Parla";

}  // namespace TarvikSpeechProducts
