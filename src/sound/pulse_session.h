// One connection's conversation with the sound server: what the client says, and what it
// does with what the server says. Bytes in, bytes out; the socket and the thread are the
// caller's, so that every answer a server could give can be tried here without one.
#pragma once

#include "sound/pcm.h"
#include "sound/pulse_wire.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tk::pulse {

// The kinds of sound, each on one playback stream at a time.
enum Stream { kVoice, kWarning, kStreams };

class Session {
public:
    // Introduces the client, with `cookie` for a server that asks for one.
    explicit Session(const std::array<std::uint8_t, kCookieSize>& cookie);

    // Ends what `stream` plays and starts `sound` there; an empty sound only ends.
    void start(Stream stream, PcmSound sound);
    // Acts on bytes the server sent. False when the server refused the client or broke the
    // protocol: the connection is to be left.
    bool received(std::span<const std::uint8_t> bytes);
    // What is to be sent, in order; the caller takes from its front what the socket took.
    std::vector<std::uint8_t>& outgoing() { return out_; }

private:
    // One playback stream at a time for a kind of sound. Once the sound has been handed to
    // the server it is drained and the stream closed, so that an idle program holds none.
    struct Channel {
        enum class State { Idle, Creating, Open, Draining };
        State state = State::Idle;
        PcmSound sound;
        qsizetype written = 0;
        std::uint64_t requested = 0; // bytes the server asked for and has not had
        std::uint32_t tag = 0;       // of the create or drain that awaits its reply
        std::uint32_t index = 0;     // the stream's channel, once open
    };

    std::uint32_t nextTag() { return tag_++; }
    void send(const std::vector<std::uint8_t>& bytes);
    void end(Channel& channel);
    void close(std::uint32_t index);
    void feed(Channel& channel);
    bool handle(std::span<const std::uint8_t> body);
    bool replied(std::uint32_t tag, CommandReader& reader);
    bool failed(std::uint32_t tag);
    // The channel in one of `states` whose `field` is `value`.
    Channel* find(std::initializer_list<Channel::State> states, std::uint32_t Channel::*field,
                  std::uint32_t value);
    // The channel whose stream is `index`.
    Channel* streaming(std::uint32_t index);
    // The channel whose create or drain `tag` awaits its reply.
    Channel* awaiting(std::uint32_t tag);

    std::uint32_t tag_ = 0;
    std::uint32_t authTag_ = 0;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    Channel channels_[kStreams];
    std::vector<std::uint32_t> abandoned_; // streams asked for and no longer wanted
};

} // namespace tk::pulse
