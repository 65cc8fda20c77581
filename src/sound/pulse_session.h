// One connection's conversation with the sound server: what the client says, and what it
// does with what the server says. Bytes in, bytes out; the socket, the clock and the thread
// are the caller's, so that every answer a server could give can be tried here without one.
#pragma once

#include "sound/pcm.h"
#include "sound/pulse_wire.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tk::pulse {

// The kinds of sound, each on a playback stream of its own.
enum Stream { kVoice, kWarning, kStreams };

class Session {
public:
    // Introduces the client, with `cookie` for a server that asks for one and `client` for
    // the desktop to know it by, and opens a stream for each kind of sound in the format of
    // `formats`, which waits there, paused, for its first sound.
    Session(const std::array<std::uint8_t, kCookieSize>& cookie,
            const std::vector<Property>& client, const std::array<PcmFormat, kStreams>& formats);

    // Ends what `stream` plays and starts `sound` there; an empty sound only ends.
    void start(Stream stream, PcmSound sound);
    // Acts on bytes the server sent. False when the server refused the client, is older
    // than the commands the client sends, or broke the protocol: the connection is to be
    // left.
    bool received(std::span<const std::uint8_t> bytes);
    // What is to be sent, in order; the caller takes from its front what the socket took.
    std::vector<std::uint8_t>& outgoing() { return out_; }
    // Whether the server owes the client a reply. A server that owes one and stays silent
    // is to be left; but the reply to a drain comes once the sound has played, and the
    // server says nothing meanwhile when it holds the whole sound: `playing()` is how long
    // the longest sound awaiting that reply lasts.
    bool awaitingReply() const { return !awaited_.empty(); }
    std::chrono::milliseconds playing() const;

private:
    // The stream of one kind of sound. It stays open while the client is connected, so that
    // a sound never waits for a stream to be made; between sounds it is paused (corked),
    // which costs the server and the client nothing. A sound in another format replaces it
    // with a stream in that format.
    struct Channel {
        enum class State { Closed, Creating, Open };
        State state = State::Closed;
        PcmFormat format;
        std::uint32_t createTag = 0;
        std::uint32_t index = 0;     // the stream's channel, once open
        std::uint64_t longest = 0;   // the most the server holds of the stream
        std::uint64_t requested = 0; // bytes the server asked for and has not had
        PcmSound sound;              // playing, or to play once the stream is open
        qsizetype written = 0;
        bool paused = true;
        std::optional<std::uint32_t> drainTag; // of a drain that awaits its reply
        bool drainCovers = false;              // it was asked for after the last byte of the sound
    };

    // A command with a tag of its own, whose reply the server owes once it is sent.
    CommandWriter ask(Command name) { return CommandWriter(name, tag_++); }
    // Sends `command`; returns its tag.
    std::uint32_t send(const CommandWriter& command);
    void open(Stream stream, PcmFormat format);
    void close(Channel& channel);
    void play(Channel& channel);
    void feed(Channel& channel);
    void drain(Channel& channel);
    bool handle(std::span<const std::uint8_t> body);
    bool replied(std::uint32_t tag, CommandReader& reader);
    bool failed(std::uint32_t tag);
    bool opened(Channel& channel, CommandReader& reader);
    void drained(Channel& channel);
    // The channel whose stream is `index`.
    Channel* streaming(std::uint32_t index);

    std::uint32_t tag_ = 0;
    std::uint32_t authTag_ = 0;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    Channel channels_[kStreams];
    std::vector<std::uint32_t> awaited_;   // tags of the commands not yet answered
    std::vector<std::uint32_t> abandoned_; // streams asked for and no longer wanted
};

} // namespace tk::pulse
